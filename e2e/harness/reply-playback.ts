import { synthesize } from "../../tools/devstack/src/speech";
import type { ReplyAudio } from "../../page/api/reply";
import type { RunningApp } from "./app";

// Replies played through the page's own player on the real binary, with the
// voice detector watched meanwhile: what the echo tests and the turn-taking
// bench judge barge-in and self-interruption by.

export interface Playback {
  /** Milliseconds from the reply's start to its end. */
  playedMs: number;
  /** Milliseconds after the reply's start at which an utterance started. */
  utterancesAtMs: number[];
}

/** Synthesized Japanese speech, as a WAV file's bytes. */
export async function speech(text: string): Promise<Buffer> {
  const spoken = await synthesize(text);
  if ("error" in spoken) throw new Error(spoken.error);
  return spoken.wav;
}

export const replyOf = (wav: Buffer): ReplyAudio => ({ audioBase64: wav.toString("base64"), audioMimeType: "audio/wav", text: "" });

/** Plays the reply through the page's player while watching the voice state; resolves when it ends or is stopped. */
export async function playReply(running: RunningApp, reply: ReplyAudio, muted = false): Promise<Playback> {
  const played = await running.page.evaluate<Playback>(`(async () => {
    const { playSpeech, settings } = window.velkaSpeech;
    if (settings.getState().isMuted !== ${muted}) settings.getState().toggleMuted();
    const utterancesAtMs = [];
    let startedAt = 0;
    const unsubscribe = window.velkaVoice.voiceState.subscribe((state, previous) => {
      if (state.captureState === "speaking" && previous.captureState !== "speaking") utterancesAtMs.push(performance.now() - startedAt);
    });
    await new Promise((resolve) => playSpeech(${JSON.stringify(reply)}, {
      onStart: () => { startedAt = performance.now(); },
      onEnd: resolve,
      onMouth: () => undefined,
    }));
    const playedMs = performance.now() - startedAt;
    unsubscribe();
    return { playedMs, utterancesAtMs };
  })()`);
  if (played.error !== undefined) throw new Error(`playback failed in the page: ${JSON.stringify(played.error)}`);
  return played.value!;
}
