import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openBrowserSession, type BrowserSession } from "../testing/browser-session";

const LEAD_SECONDS = 1.5;
const GAP_SECONDS = 3;

let session: BrowserSession;
let workDir: string;
let speechSeconds: number;

interface Probe {
  events: string[];
  segmentSamples: number[];
  start(): Promise<void>;
}
declare const voiceProbe: Probe;

// The fake microphone plays, over and over: quiet, speech, a pause, the speech again, a pause.
function makeMicrophoneWav(): string {
  const speech = join(workDir, "speech.wav");
  execFileSync("espeak-ng", ["-v", "ja", "-w", speech, "こんにちは、きょうはいいてんきですね"]);
  speechSeconds = Number(execFileSync("soxi", ["-D", speech]).toString());
  const once = join(workDir, "once.wav");
  execFileSync("sox", [speech, "-r", "48000", "-c", "1", "-b", "16", once, "pad", String(LEAD_SECONDS), String(GAP_SECONDS)]);
  const microphone = join(workDir, "microphone.wav");
  execFileSync("sox", [once, once, microphone]);
  return microphone;
}

beforeAll(async () => {
  workDir = mkdtempSync(join(tmpdir(), "velka-voice-"));
  session = await openBrowserSession([
    "--use-fake-ui-for-media-stream",
    "--use-fake-device-for-media-stream",
    `--use-file-for-fake-audio-capture=${makeMicrophoneWav()}`,
    "--autoplay-policy=no-user-gesture-required",
  ]);
});

afterAll(async () => {
  await session?.close();
  rmSync(workDir, { recursive: true, force: true });
});

describe("voice capture in Chromium", () => {
  // The dev server has no vad/ files (the build copies them into its output), so the
  // model is missing here and the energy engine must take over.
  it("falls back to the energy engine without the model file and cuts one segment per utterance, of the utterance's length", async () => {
    const { page, baseUrl } = session;
    const warnings: string[] = [];
    page.on("console", (message) => {
      if (message.type() === "warning") warnings.push(message.text());
    });
    await page.goto(`${baseUrl}testing/voice.html`);
    await page.waitForFunction(() => "voiceProbe" in window);
    await page.evaluate(() => voiceProbe.start());
    await page.waitForFunction(() => voiceProbe.segmentSamples.length >= 2, undefined, { timeout: 30000, polling: 200 });
    const { events, segmentSamples } = await page.evaluate(() => ({
      events: voiceProbe.events,
      segmentSamples: voiceProbe.segmentSamples,
    }));

    expect(warnings.some((text) => text.startsWith("[voice] Silero VAD unavailable, falling back to energy VAD"))).toBe(true);
    const utterance = ["speaking", "real start", "listening", "segment"];
    expect(events).toEqual(["listening", ...utterance, ...utterance]);
    // The segment holds the speech, the six frames of pre-roll before the frame
    // that started it and the six quiet frames that ended it (768 ms each), less
    // the quiet that the speech file itself begins and ends with.
    for (const samples of segmentSamples) {
      const seconds = samples / 16000;
      expect(samples % 2048).toBe(0);
      expect(seconds).toBeGreaterThan(speechSeconds + 0.9);
      expect(seconds).toBeLessThan(speechSeconds + 1.8);
    }
  });
});
