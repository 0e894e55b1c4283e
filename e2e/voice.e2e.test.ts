import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { launchApp, type RunningApp } from "./harness/app";
import { waitUntil } from "./harness/processes";
import { control, DEMO, MAIN_FRAME_SHOWN, quit, resetDevstack, signInByEmail } from "./harness/signed-in";
import { startSoundServer, type SoundServer } from "./harness/sound-server";

const FALLBACK = "[voice] Silero VAD unavailable, falling back to energy VAD";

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
  it("opens the microphone through the energy engine while voice input is on, and not when it is off", async () => {
    const first = await start();
    await signInByEmail(first, DEMO.email, DEMO.password);
    await waitUntil(() => sound.microphoneReaders().length === 1, "the app to open the microphone");
    await waitUntil(() => first.process.output().includes(FALLBACK), "the fallback to the energy engine");

    // Voice input off, as the voice button leaves it.
    await first.page.evaluate(
      `localStorage.setItem("nelochat.settings", '{"state":{"voiceVolume":1,"isMuted":false,"micEnabled":false},"version":0}')`,
    );
    await quit(first);
    // Nothing failed after the microphone opened (the audio context at 16 kHz, the processor).
    expect(first.process.output()).not.toContain("[voice] mic start failed");
    await waitUntil(() => sound.microphoneReaders().length === 0, "the microphone to be released");

    const second = await start();
    await second.page.waitFor(MAIN_FRAME_SHOWN);
    await waitUntil(async () => (await control<unknown[]>("/requests?service=backend&path=%2Fapi%2Fsettings")).length === 2, "the settings fetch");
    await new Promise((resolve) => setTimeout(resolve, 1000));
    expect(sound.microphoneReaders()).toEqual([]);
    expect(second.process.output()).not.toContain(FALLBACK);
  });
});
