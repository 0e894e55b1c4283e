import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { parseWav, synthesize } from "../tools/devstack/src/speech";
import type { ReplyAudio } from "../page/api/reply";
import { launchApp, type RunningApp } from "./harness/app";
import { start as startProcess, waitUntil } from "./harness/processes";
import { DEMO, quit, resetDevstack, signInByEmail } from "./harness/signed-in";
import { startSoundServer, type SoundServer } from "./harness/sound-server";

// Speakers feed the microphone here, as on a laptop without headphones.
const ECHO_CANCEL = "module-echo-cancel";

let sound: SoundServer;
let app: RunningApp | undefined;
let home: string;
let reply: ReplyAudio & { durationMs: number };
let userVoice: string;

const sessionDir = () => process.env.VELKA_TEST_SESSION_DIR ?? tmpdir();

async function speech(text: string): Promise<{ wav: Buffer; durationMs: number }> {
  const spoken = await synthesize(text);
  if ("error" in spoken) throw new Error(spoken.error);
  return { wav: spoken.wav, durationMs: parseWav(spoken.wav)!.durationMs };
}

beforeAll(async () => {
  const dir = mkdtempSync(join(sessionDir(), "echo-"));
  sound = await startSoundServer(join(dir, "sound"));
  sound.feedSpeakersIntoMicrophone();
  const long = await speech("こんにちは、きょうも いい てんき だね。さんぽに いこうか。それとも おうちで ゆっくり ほんを よもうか。");
  reply = { audioBase64: long.wav.toString("base64"), audioMimeType: "audio/wav", text: "", durationMs: long.durationMs };
  userVoice = join(dir, "user.wav");
  writeFileSync(userVoice, (await speech("ねえ、ちょっと まって。ききたい ことが あるんだ。")).wav);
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

// Plays the reply through the page's player and answers how long it played, in milliseconds.
async function playReply(running: RunningApp): Promise<number> {
  const played = await running.page.evaluate<number>(`(async () => {
    const speech = window.velkaSpeech;
    let startedAt = 0;
    await new Promise((resolve) => speech.playSpeech(${JSON.stringify(reply)}, {
      onStart: () => { startedAt = performance.now(); },
      onEnd: resolve,
      onMouth: () => undefined,
    }));
    return performance.now() - startedAt;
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

    const microphone = await sound.recordMicrophone();
    const alone = await playReply(running);
    // The microphone did hear the reply; the app did not take it for the user.
    expect(await microphone.stop()).toBeGreaterThan(0.05);
    expect(alone).toBeGreaterThan(reply.durationMs - 300);

    // The user speaks over the reply: the confirmed utterance stops it.
    const overlapping = playReply(running);
    await new Promise((resolve) => setTimeout(resolve, 800));
    const user = startProcess("paplay", ["--device=microphone_feed", userVoice], { ...process.env, ...sound.env });
    const interrupted = await overlapping;
    await user.exited;
    expect(interrupted).toBeLessThan(reply.durationMs - 1000);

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
