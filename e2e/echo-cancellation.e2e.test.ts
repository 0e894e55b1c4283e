import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { parseWav } from "../tools/devstack/src/speech";
import type { ReplyAudio } from "../page/api/reply";
import { launchApp, type RunningApp } from "./harness/app";
import { waitUntil } from "./harness/processes";
import { playReply, replyOf, speech } from "./harness/reply-playback";
import { control, DEMO, quit, resetDevstack, signInByEmail } from "./harness/signed-in";
import { startSoundServer, type SoundServer } from "./harness/sound-server";

// Speakers feed the microphone here, as on a laptop without headphones.
const ECHO_CANCEL = "module-echo-cancel";
const MANUAL = "/api/respond/manual";
const BATCH = "/api/transcribe";
const backendRequests = async (path: string) => (await control<unknown[]>(`/requests?service=backend&method=POST&path=${encodeURIComponent(path)}`)).length;
// Streams of utterances that were sent to be transcribed; one that is cut
// short as too brief is never finalized.
const streamedTranscriptions = async () =>
  (await control<{ stream?: { finalized: boolean } }[]>("/requests?service=backend&method=GET&path=%2Fapi%2Ftranscribe%2Fstream")).filter(
    (request) => request.stream?.finalized,
  ).length;

let sound: SoundServer;
let app: RunningApp | undefined;
let home: string;
let reply: ReplyAudio;
let replyMs: number;
let userVoice: string;

const sessionDir = () => process.env.VELKA_TEST_SESSION_DIR ?? tmpdir();

beforeAll(async () => {
  const dir = mkdtempSync(join(sessionDir(), "echo-"));
  sound = await startSoundServer(join(dir, "sound"));
  // The speakers reach the microphone as loud as the user: on a laptop they
  // sit a few centimetres apart.
  sound.feedSpeakersIntoMicrophone(100);
  const long = await speech("こんにちは、きょうも いい てんき だね。さんぽに いこうか。それとも おうちで ゆっくり ほんを よもうか。");
  reply = replyOf(long);
  replyMs = parseWav(long)!.durationMs;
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

async function listening(): Promise<RunningApp> {
  // A fresh start each try: signed out, with a canceller that has not heard the room.
  home = mkdtempSync(join(sessionDir(), "echo-home-"));
  await resetDevstack();
  const running = await start();
  await signInByEmail(running, DEMO.email, DEMO.password);
  // The canceller reads the microphone on the app's behalf; the app reads the canceller.
  await sound.microphoneOpened();
  await new Promise((resolve) => setTimeout(resolve, 1000));
  return running;
}

describe("speaking without headphones", () => {
  // The first audible reply meets a canceller that has not heard the room yet.
  it("finishes its own reply although the microphone hears it, and still stops for the user", { timeout: 120_000 }, async () => {
    await app?.close();
    const running = await listening();
    expect(sound.modules(ECHO_CANCEL)).toHaveLength(1);

    // Muted, the reply plays its full length with nothing in the microphone.
    const full = await playReply(running, reply, true);
    expect(full.utterancesAtMs).toEqual([]);
    expect(full.playedMs).toBeGreaterThan(replyMs - 200);

    const microphone = await sound.recordMicrophone();
    const alone = await playReply(running, reply);
    // The microphone did hear the reply; the app did not take it for the user:
    // no utterance was confirmed, so the reply played to its end. (What the
    // canceller lets through, mostly while it adapts to the room, may start
    // an utterance that is then discarded as too short.)
    expect(await microphone.stop()).toBeGreaterThan(0.05);
    expect(alone.playedMs, `utterances at ${alone.utterancesAtMs.join(", ")} ms`).toBeGreaterThan(replyMs - 200);

    // The user speaks over the reply: the confirmed utterance stops it.
    const overlapping = playReply(running, reply);
    await new Promise((resolve) => setTimeout(resolve, 800));
    const user = sound.play(userVoice);
    const interrupted = await overlapping;
    await user;
    expect(interrupted.utterancesAtMs.length).toBeGreaterThan(0);
    expect(interrupted.playedMs, `utterances at ${interrupted.utterancesAtMs.join(", ")} ms`).toBeLessThan(replyMs - 1000);
    // The user's words are sent: the only transcription and the only message,
    // so nothing the app heard of its own replies before went anywhere.
    await waitUntil(async () => (await backendRequests(MANUAL)) > 0, "the user's words to be sent");
    expect(await backendRequests(MANUAL)).toBe(1);
    expect((await backendRequests(BATCH)) + (await streamedTranscriptions())).toBe(1);

    await quit(running);
    expect(sound.modules(ECHO_CANCEL)).toEqual([]);
  });

  it("replaces the canceller a crashed run left behind, and takes it away when ended by a signal", async () => {
    const crashed = await start();
    await waitUntil(() => sound.modules(ECHO_CANCEL).length === 1, "the canceller");
    crashed.process.child.kill("SIGKILL");
    await crashed.process.exited;
    await crashed.close();
    expect(sound.modules(ECHO_CANCEL)).toHaveLength(1);

    const restarted = await start();
    expect(sound.modules(ECHO_CANCEL)).toHaveLength(1);
    // Ended by the desktop session, it takes its canceller away.
    restarted.process.child.kill("SIGTERM");
    expect(await restarted.process.exited).toBe(0);
    expect(sound.modules(ECHO_CANCEL)).toEqual([]);
  });
});
