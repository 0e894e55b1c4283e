import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { synthesize } from "../tools/devstack/src/speech";
import type { ReplyAudio } from "../page/api/reply";
import { launchApp, type RunningApp } from "./harness/app";
import { start as startProcess, waitUntil } from "./harness/processes";
import { control, DEMO, quit, resetDevstack, signInByEmail } from "./harness/signed-in";
import { startSoundServer, type SoundServer } from "./harness/sound-server";

// Speakers feed the microphone here, as on a laptop without headphones.
const ECHO_CANCEL = "module-echo-cancel";
const backendRequests = async (path: string) =>
  (await control<unknown[]>(`/requests?service=backend&method=POST&path=${encodeURIComponent(path)}`)).length;

let sound: SoundServer;
let app: RunningApp | undefined;
let home: string;
let reply: ReplyAudio;
let userVoice: string;

const sessionDir = () => process.env.VELKA_TEST_SESSION_DIR ?? tmpdir();

async function speech(text: string): Promise<Buffer> {
  const spoken = await synthesize(text);
  if ("error" in spoken) throw new Error(spoken.error);
  return spoken.wav;
}

beforeAll(async () => {
  const dir = mkdtempSync(join(sessionDir(), "echo-"));
  sound = await startSoundServer(join(dir, "sound"));
  sound.feedSpeakersIntoMicrophone();
  const long = await speech("こんにちは、きょうも いい てんき だね。さんぽに いこうか。それとも おうちで ゆっくり ほんを よもうか。");
  reply = { audioBase64: long.toString("base64"), audioMimeType: "audio/wav", text: "" };
  userVoice = join(dir, "user.wav");
  writeFileSync(userVoice, await speech("ねえ、ちょっと まって。ききたい ことが あるんだ。"));
  home = mkdtempSync(join(dir, "home-"));
});

afterAll(async () => {
  await sound?.stop();
});

afterEach(async () => {
  await app?.close();
  app = undefined;
});

async function start(): Promise<RunningApp> {
  app = await launchApp({
    env: { ...sound.env, XDG_CONFIG_HOME: join(home, "config"), XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache") },
  });
  return app;
}

interface Playback {
  /** Milliseconds from the reply's start to its end. */
  playedMs: number;
  /** Milliseconds after the reply's start at which an utterance started. */
  utterancesAtMs: number[];
}

// Plays the reply through the page's player while watching the voice state.
async function playReply(running: RunningApp, muted = false): Promise<Playback> {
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

async function listening(): Promise<RunningApp> {
  await resetDevstack();
  const running = await start();
  await signInByEmail(running, DEMO.email, DEMO.password);
  // The canceller reads the microphone on the app's behalf; the app reads the canceller.
  await waitUntil(() => sound.microphoneReaders().length === 1, "the app to open the microphone");
  await new Promise((resolve) => setTimeout(resolve, 1000));
  return running;
}

describe("speaking without headphones", () => {
  it("finishes its own reply although the microphone hears it, and still stops for the user", async () => {
    const running = await listening();
    expect(sound.modules(ECHO_CANCEL)).toHaveLength(1);

    // Muted, the reply plays its full length with nothing in the microphone.
    const full = await playReply(running, true);
    expect(full.utterancesAtMs).toEqual([]);

    const microphone = await sound.recordMicrophone();
    const alone = await playReply(running);
    // The microphone did hear the reply; the app did not take it for the user:
    // no utterance was confirmed, so the reply played to its end. (What the
    // canceller lets through, mostly while it adapts to the room, may start
    // an utterance that is then discarded as too short.)
    expect(await microphone.stop()).toBeGreaterThan(0.05);
    expect(alone.playedMs).toBeGreaterThan(full.playedMs - 300);
    // Nothing went to transcription, no message was sent.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    expect(await backendRequests("/api/transcribe")).toBe(0);
    expect(await backendRequests("/api/respond/manual")).toBe(0);

    // The user speaks over the reply: the confirmed utterance stops it.
    const overlapping = playReply(running);
    await new Promise((resolve) => setTimeout(resolve, 800));
    const user = startProcess("paplay", ["--device=microphone_feed", userVoice], { ...process.env, ...sound.env });
    const interrupted = await overlapping;
    await user.exited;
    expect(interrupted.utterancesAtMs.length).toBeGreaterThan(0);
    expect(interrupted.playedMs).toBeLessThan(full.playedMs - 1000);

    await quit(running);
    expect(sound.modules(ECHO_CANCEL)).toEqual([]);
  });

  it("replaces the canceller a crashed run left behind", async () => {
    const crashed = await start();
    await waitUntil(() => sound.modules(ECHO_CANCEL).length === 1, "the canceller");
    crashed.process.child.kill("SIGKILL");
    await crashed.process.exited;
    await crashed.close();
    expect(sound.modules(ECHO_CANCEL)).toHaveLength(1);

    const restarted = await start();
    expect(sound.modules(ECHO_CANCEL)).toHaveLength(1);
    await quit(restarted);
    expect(sound.modules(ECHO_CANCEL)).toEqual([]);
  });
});
