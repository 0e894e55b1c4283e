import { execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { launchApp, type RunningApp } from "./harness/app";
import { waitUntil } from "./harness/processes";
import { control, DEMO, resetDevstack, signInByEmail } from "./harness/signed-in";
import { startSoundServer, type SoundServer } from "./harness/sound-server";

interface LoggedStream {
  stream?: { pcmBytes: number; binaryMessages: number; finalized: boolean; close: { by: string } | null };
}
interface LoggedBatch {
  wav?: { sampleRate: number; channels: number; bitsPerSample: number; dataBytes: number } | null;
}

// The page's preflight requests are logged too.
const STREAM_REQUESTS = "/requests?service=backend&method=GET&path=%2Fapi%2Ftranscribe%2Fstream";
const BATCH_REQUESTS = "/requests?service=backend&method=POST&path=%2Fapi%2Ftranscribe";
const BYTES_PER_SECOND = 16000 * 2;

let sound: SoundServer;
let app: RunningApp | undefined;
let dir: string;
let sentence: string;
let sentenceSeconds: number;

const sessionDir = () => process.env.VELKA_TEST_SESSION_DIR ?? tmpdir();

beforeAll(async () => {
  const shared = mkdtempSync(join(sessionDir(), "transcription-e2e-"));
  sound = await startSoundServer(join(shared, "sound"));
  sentence = join(shared, "sentence.wav");
  execFileSync("espeak-ng", ["-v", "ja", "-w", sentence, "きょうはいいてんきですね、さんぽにいきましょう"]);
  sentenceSeconds = Number(execFileSync("soxi", ["-D", sentence]).toString());
});

afterAll(async () => {
  await sound?.stop();
});

// A retry starts signed out in a home of its own, with no app of the failed try still listening.
beforeEach(() => {
  dir = mkdtempSync(join(sessionDir(), "transcription-home-"));
});

afterEach(async () => {
  await app?.close();
  app = undefined;
});

/** Plays the sentence into the app's microphone; resolves when it has been played. */
function speakIntoMicrophone(): void {
  execFileSync("paplay", ["--device=microphone_feed", sentence], { env: { ...process.env, ...sound.env } });
}

async function finishedStreams(): Promise<LoggedStream[]> {
  const streams = await control<LoggedStream[]>(STREAM_REQUESTS);
  return streams.filter((request) => request.stream?.close);
}

describe("spoken requests on the real binary", () => {
  it("streams the utterance while it is spoken, and sends its audio as one WAV when the stream fails", async () => {
    await resetDevstack();
    // The first utterance is transcribed by the stream; the second stream drops after finalize.
    await control("/scripts/stream", { method: "POST", body: [{ transcripts: ["さんぽにいこう"] }, { transcripts: [], terminate: true }] });
    app = await launchApp({
      env: { ...sound.env, XDG_CONFIG_HOME: join(dir, "config"), XDG_DATA_HOME: join(dir, "data"), XDG_CACHE_HOME: join(dir, "cache") },
    });
    await signInByEmail(app, DEMO.email, DEMO.password);
    await sound.microphoneOpened();

    speakIntoMicrophone();
    await waitUntil(async () => (await finishedStreams()).length === 1, "the first stream to end");
    const [streamed] = await finishedStreams();
    expect(streamed.stream).toMatchObject({ finalized: true, close: { by: "server" } });
    expect(streamed.stream!.pcmBytes).toBeGreaterThan(0.8 * sentenceSeconds * BYTES_PER_SECOND);
    expect(await control(BATCH_REQUESTS)).toEqual([]);

    speakIntoMicrophone();
    await waitUntil(async () => (await control<LoggedBatch[]>(BATCH_REQUESTS)).length === 1, "the batch call");
    const [, failed] = await finishedStreams();
    const [batch] = await control<LoggedBatch[]>(BATCH_REQUESTS);
    // The WAV holds the audio the failed stream carried: the whole utterance, pre-roll included
    // (the neural engine's segment keeps one pad frame more than its streamed pre-roll).
    expect(batch.wav).toMatchObject({ sampleRate: 16000, channels: 1, bitsPerSample: 16 });
    expect(batch.wav!.dataBytes - failed.stream!.pcmBytes).toBeGreaterThanOrEqual(0);
    expect(batch.wav!.dataBytes - failed.stream!.pcmBytes).toBeLessThanOrEqual(1024);
    expect(failed.stream!.pcmBytes).toBeGreaterThan(0.8 * sentenceSeconds * BYTES_PER_SECOND);
    expect(app.process.output()).toContain("[voice] streaming transcribe failed, falling back to batch");
  });
});
