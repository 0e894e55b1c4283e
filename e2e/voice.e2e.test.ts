import { execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { launchApp, type RunningApp } from "./harness/app";
import { waitUntil } from "./harness/processes";
import { control, DEMO, MAIN_FRAME_SHOWN, quit, resetDevstack, signInByEmail } from "./harness/signed-in";
import { startSoundServer, type SoundServer } from "./harness/sound-server";

const FALLBACK = "[voice] Silero VAD unavailable, falling back to energy VAD";
const VOICE_OFF = "音声入力オフ (クリックでオン)";
const VOICE_LISTENING = "音声入力オン: 聞き取り中 (クリックでオフ)";
const COLLECTING = "[webview] the page's short-lived objects are collected every 2 s";
const COLLECTED_ON_REQUEST = "[webview] the page's memory was collected on its request";

let sound: SoundServer;
let app: RunningApp | undefined;
let home: string;

// Inside the test session, which takes it all away at its end.
const sessionDir = () => process.env.VELKA_TEST_SESSION_DIR ?? tmpdir();

beforeAll(async () => {
  sound = await startSoundServer(mkdtempSync(join(sessionDir(), "sound-")));
});

afterAll(async () => {
  await sound?.stop();
});

beforeEach(async () => {
  await resetDevstack();
  home = mkdtempSync(join(sessionDir(), "voice-e2e-"));
});

afterEach(async () => {
  await app?.close();
  app = undefined;
});

async function start(): Promise<RunningApp> {
  app = await launchApp({
    env: {
      ...sound.env,
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_DATA_HOME: join(home, "data"),
      XDG_CACHE_HOME: join(home, "cache"),
    },
  });
  return app;
}

describe("voice capture on the real binary", () => {
  it("opens the microphone through the neural engine while voice input is on, not before it is turned on, and has the engine collected once turned off", async () => {
    const first = await start();
    await signInByEmail(first, DEMO.email, DEMO.password);
    await sound.microphoneOpened();

    // Voice input off, as the voice button leaves it.
    await first.page.evaluate(`localStorage.setItem("nelochat.settings", '{"state":{"voiceVolume":1,"isMuted":false,"micEnabled":false},"version":0}')`);
    await quit(first);
    // Nothing failed after the microphone opened (the audio context at 16 kHz, the processor).
    expect(first.process.output()).not.toContain("[voice] mic start failed");
    expect(first.process.output()).not.toContain(FALLBACK);
    await waitUntil(() => sound.microphoneReaders().length === 0, "the microphone to be released");

    const openedBefore = sound.microphoneOpenings().length;
    const second = await start();
    await second.page.waitFor(MAIN_FRAME_SHOWN);
    // One GET from each launch; the CORS preflights are logged too.
    const settingsFetches = async () => (await control<unknown[]>("/requests?service=backend&method=GET&path=%2Fapi%2Fsettings")).length;
    await waitUntil(async () => (await settingsFetches()) === 2, "the second launch's settings fetch");
    // Turned on by its button, the microphone opens, and this launch opened it at no time before.
    // The page may open the default microphone for a moment before the echo-cancelled one.
    const clickedAt = Date.now();
    await second.page.click(`form button[aria-label=${JSON.stringify(VOICE_OFF)}]`);
    await waitUntil(() => sound.microphoneReaders().length === 1, "the microphone opened by the voice button");
    await waitUntil(() => sound.microphoneOpenings().length > openedBefore, "the microphone's opening to be noted");
    const openings = sound.microphoneOpenings().slice(openedBefore);
    expect(
      openings.filter((opening) => opening.at < clickedAt),
      JSON.stringify(openings),
    ).toEqual([]);
    expect(second.process.output()).not.toContain(FALLBACK);

    // The web process keeps the page's garbage down, and collects what voice held once it is off.
    expect(second.process.output()).toContain(COLLECTING);
    await second.page.click(`form button[aria-label=${JSON.stringify(VOICE_LISTENING)}]`);
    await waitUntil(() => sound.microphoneReaders().length === 0, "the microphone closed by the voice button");
    await waitUntil(() => second.process.output().includes(COLLECTED_ON_REQUEST), "the page's memory to be collected");
  });

  it("cuts 40 s of continuous speech at 30 s into a delivered segment and goes on listening", async () => {
    // Long speech with its pauses squeezed out, so that no quiet stretch ends the utterance.
    const dir = mkdtempSync(join(sessionDir(), "long-speech-"));
    const spoken = join(dir, "spoken.wav");
    const text = "きょうはとてもいいてんきなのでこうえんまでさんぽにいってそれからとしょかんでほんをよみましょう".repeat(30);
    execFileSync("espeak-ng", ["-v", "ja", "-g", "0", "-w", spoken, text]);
    const long = join(dir, "long.wav");
    execFileSync("sox", [spoken, long, "silence", "-l", "1", "0.05", "1%", "-1", "0.05", "1%", "trim", "0", "40"]);
    expect(Number(execFileSync("soxi", ["-D", long]).toString())).toBeGreaterThanOrEqual(39);

    const running = await start();
    await signInByEmail(running, DEMO.email, DEMO.password);
    await sound.microphoneOpened();
    execFileSync("paplay", ["--device=microphone_feed", long], { env: { ...process.env, ...sound.env } });

    type Stream = { stream?: { pcmBytes: number; finalized: boolean } };
    const streams = () => control<Stream[]>("/requests?service=backend&method=GET&path=%2Fapi%2Ftranscribe%2Fstream");
    await waitUntil(async () => (await streams()).filter((request) => request.stream?.finalized).length >= 2, "two finished streams");
    const [capped, rest] = await streams();
    // 30 s from the start of the utterance, plus the pre-roll streamed ahead of it;
    // a busy machine fires the cap a little late.
    const cappedSeconds = capped.stream!.pcmBytes / 32000;
    expect(cappedSeconds).toBeGreaterThan(29.5);
    expect(cappedSeconds).toBeLessThan(32);
    expect(rest.stream!.pcmBytes / 32000).toBeGreaterThan(3);
    expect(sound.microphoneReaders()).toHaveLength(1);
    expect(running.process.output()).not.toContain(FALLBACK);
  }, 120_000);
});
