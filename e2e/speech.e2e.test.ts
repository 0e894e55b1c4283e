import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { ReplyAudio } from "../page/api/reply";
import { expectDecodeFailure, expectPlaybackFailure, expectPlayedThrough, expectReplaced } from "../page/testing/speech-expectations";
import { runSpeechScenario, type SpeechRecord, type SpeechScenario } from "../page/testing/speech-scenario";
import { synthesizedReply } from "../page/testing/synthesized-reply";
import { launchApp, type RunningApp } from "./harness/app";
import { recordDevice, startSoundServer, type SoundServer } from "./harness/sound-server";

// Plays through window.velkaSpeech, which only a driven page (--automation) has.
let sound: SoundServer;
let app: RunningApp;
let reply: ReplyAudio;

beforeAll(async () => {
  reply = await synthesizedReply("audio/wav");
  // Inside the test session, which takes it all away at its end.
  sound = await startSoundServer(mkdtempSync(join(process.env.VELKA_TEST_SESSION_DIR ?? tmpdir(), "sound-")));
  app = await launchApp({ env: sound.env });
});

afterAll(async () => {
  await app?.close();
  await sound?.stop();
});

async function run(scenario: Omit<SpeechScenario, "audio"> & { audio?: ReplyAudio }): Promise<SpeechRecord> {
  const result = await app.page.evaluate<SpeechRecord>(`(${runSpeechScenario.toString()})(${JSON.stringify({ audio: reply, ...scenario })})`);
  if (result.error !== undefined) throw new Error(`scenario failed in the page: ${JSON.stringify(result.error)}`);
  return result.value!;
}

async function runHeard(scenario: Omit<SpeechScenario, "audio">): Promise<{ record: SpeechRecord; peak: number }> {
  const speakers = await sound.recordSpeakers();
  const record = await run(scenario);
  return { record, peak: await speakers.stop() };
}

// Milliseconds from the first to the last sample loud enough to hear.
function audibleMs(samples: ArrayLike<number>, rate: number): number {
  const loud = (i: number) => Math.abs(samples[i]) > 0.02;
  let first = 0;
  while (first < samples.length && !loud(first)) first += 1;
  let last = samples.length - 1;
  while (last > first && !loud(last)) last -= 1;
  return ((last - first) / rate) * 1000;
}

// The 16-bit mono samples of a WAV file and their rate.
function wavSamples(wav: Buffer): { samples: Float32Array; rate: number } {
  const data = wav.indexOf("data", 12, "ascii");
  const pcm = wav.subarray(data + 8);
  const samples = new Float32Array(Math.floor(pcm.length / 2));
  for (let i = 0; i < samples.length; i += 1) samples[i] = pcm.readInt16LE(i * 2) / 32768;
  return { samples, rate: wav.readUInt32LE(24) };
}

describe("reply playback in the app", () => {
  it("plays a synthesized reply through the sound server and moves the mouth", async () => {
    const { record, peak } = await runHeard({ kind: "play", settings: { voiceVolume: 1, isMuted: false } });
    expectPlayedThrough(record);
    expect(peak).toBeGreaterThan(0.05);
  });

  it("is heard to its last word", async () => {
    const speakers = await recordDevice(sound.env, "speakers.monitor");
    expectPlayedThrough(await run({ kind: "play", settings: { voiceVolume: 1, isMuted: false } }));
    const heard = audibleMs(await speakers.stop(), 16000);
    const { samples, rate } = wavSamples(Buffer.from(reply.audioBase64, "base64"));
    expect(heard).toBeGreaterThan(audibleMs(samples, rate) - 150);
  });

  it("moves the mouth of a muted reply while the speakers stay silent", async () => {
    const { record, peak } = await runHeard({ kind: "play", settings: { voiceVolume: 1, isMuted: true } });
    expectPlayedThrough(record);
    expect(peak).toBe(0);
  });

  it("is heard once unmuted in the middle of the reply", async () => {
    const { record, peak } = await runHeard({ kind: "play", settings: { voiceVolume: 1, isMuted: true }, unmuteAfterMs: 600 });
    expectPlayedThrough(record);
    expect(peak).toBeGreaterThan(0.05);
  });

  it("stops the reply playing when a newer one comes", async () => {
    expectReplaced(await run({ kind: "replace", settings: { voiceVolume: 1, isMuted: false } }));
  });

  it("logs and ends a reply with invalid Base64", async () => {
    expectDecodeFailure(await run({ kind: "play", settings: { voiceVolume: 1, isMuted: false }, audio: { audioBase64: "@@@" } }));
    expect(app.process.output()).toContain("[audio] base64 decode failed");
  });

  it("logs and ends a reply that cannot be played", async () => {
    const notSound = Buffer.from("this is no sound file").toString("base64");
    expectPlaybackFailure(await run({ kind: "play", settings: { voiceVolume: 1, isMuted: false }, audio: { audioBase64: notSound } }));
  });
});
