// Plays one reply's audio from memory through the page's one reply output
// and, with `onMouth`, drives the mouth from its spectrum on every display frame.
import type { ReplyAudio } from "../api/reply";
import { decodeBase64 } from "../bridge/base64";
import { createLipSync, type LipSync } from "./lip-sync";
import { replyOutput } from "./reply-output";
import type { MouthShape } from "./visemes";

export interface PlayReplyAudioOptions {
  /** Initial volume; not a finite number means 1. */
  volume?: number;
  /** Read on every display frame while the reply plays. */
  getVolume?: () => number;
  /** With a reader of the level the reply is heard at, for as long as it plays. */
  onStart?: (playedLevel: () => number) => void;
  onEnd?: () => void;
  /** Without it the mouth is not analysed. */
  onMouth?: (mouth: MouthShape) => void;
  signal?: AbortSignal;
}

/**
 * Resolves once playback has started or failed to start. `onEnd` comes
 * exactly once, whatever ends the reply, unless `signal` was aborted before
 * the call; `onStart` only when the player reports that it plays.
 */
export async function playReplyAudio(audio: ReplyAudio, options: PlayReplyAudioOptions): Promise<void> {
  const { getVolume, onStart, onEnd, onMouth, signal } = options;
  if (signal?.aborted) return;

  let bytes: Uint8Array<ArrayBuffer>;
  try {
    bytes = decodeBase64(audio.audioBase64);
  } catch (error) {
    console.error("[audio] base64 decode failed", error);
    onMouth?.("closed");
    onEnd?.();
    return;
  }
  let player: HTMLAudioElement;
  let lipSync: LipSync;
  try {
    const output = replyOutput();
    player = output.player;
    lipSync = createLipSync(output, options.volume ?? 1);
  } catch (error) {
    console.error("[audio] playback failed", error);
    onMouth?.("closed");
    onEnd?.();
    return;
  }
  const url = URL.createObjectURL(new Blob([bytes], { type: audio.audioMimeType || "audio/wav" }));
  player.src = url;
  // The element serves every reply: this reply's listeners go with it.
  const listening = new AbortController();

  let frame = 0;
  let drain: ReturnType<typeof setTimeout> | undefined;
  let cleanedUp = false;
  const cleanUp = () => {
    if (cleanedUp) return;
    cleanedUp = true;
    cancelAnimationFrame(frame);
    clearTimeout(drain);
    lipSync.stop();
    listening.abort();
    signal?.removeEventListener("abort", onAbort);
    // Dropping the source makes the player let go of the in-memory file.
    player.pause();
    player.removeAttribute("src");
    player.load();
    URL.revokeObjectURL(url);
    onMouth?.("closed");
    onEnd?.();
  };
  const onAbort = () => {
    player.pause();
    cleanUp();
  };
  const nextFrame = (sync: LipSync, mouth: (shape: MouthShape) => void) => {
    frame = requestAnimationFrame(() => {
      if (cleanedUp) return;
      if (getVolume) sync.setGain(getVolume());
      mouth(sync.processFrame());
      nextFrame(sync, mouth);
    });
  };

  player.addEventListener(
    "play",
    () => {
      if (cleanedUp) return;
      onStart?.(() => lipSync.playedLevel());
      if (onMouth) nextFrame(lipSync, onMouth);
    },
    { once: true, signal: listening.signal },
  );
  // The mouth keeps moving while the rest of the sound is heard, and closes with it.
  const onEnded = () => {
    lipSync.inputEnded();
    const pending = lipSync.pendingMs();
    if (pending > 0 && !cleanedUp) drain = setTimeout(cleanUp, pending);
    else cleanUp();
  };
  player.addEventListener("ended", onEnded, { once: true, signal: listening.signal });
  // Not "abort": with one element for all replies, that is the next reply's load replacing this one.
  player.addEventListener("error", cleanUp, { once: true, signal: listening.signal });
  signal?.addEventListener("abort", onAbort, { once: true });

  try {
    await player.play();
  } catch (error) {
    // A play() cut short by our own stop is a cancellation, not a failure.
    if (!signal?.aborted) console.error("[audio] playback failed", error);
    cleanUp();
  }
}
