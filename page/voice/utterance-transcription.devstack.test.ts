import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { openTranscribeStream, transcribe } from "../api";
import { backendRequests, clearDevstackLogAndScripts, scriptNext, startDevstackSession } from "../testing/devstack-control";
import type { VoiceCallbacks } from "./engine";
import { createUtteranceTranscription } from "./utterance-transcription";
import { createVoiceController } from "./voice-controller";
import { useVoiceStore } from "./voice-store";
import { encodeWav } from "./wav";

const STREAM_PATH = "/api/transcribe/stream";
const BATCH_PATH = "/api/transcribe";
const FRAME = 512;

let token = "";
let engine: VoiceCallbacks;
let delivered: string[];
let controller: ReturnType<typeof createVoiceController>;

/** Speaks one utterance of `frames` frames through the engine; yields its WAV. */
function speak(frames: number): Blob {
  const audio = Array.from({ length: frames }, () => new Float32Array(FRAME).fill(0.1));
  for (const frame of audio) engine.onSpeechAudio(frame);
  return encodeWav(audio, 16000);
}

const transcribing = () => useVoiceStore.getState().transcribingCount;

async function settled(): Promise<void> {
  await vi.waitFor(() => expect(transcribing()).toBe(0), { timeout: 8000 });
}

beforeAll(async () => {
  ({ token } = await startDevstackSession());
});

beforeEach(async () => {
  await clearDevstackLogAndScripts();
  delivered = [];
  vi.spyOn(console, "info").mockImplementation(() => {});
  controller = createVoiceController({
    startVoiceCapture: async (callbacks) => {
      engine = callbacks;
      return () => {};
    },
    now: () => 0,
    onSpeechConfirmed: () => {},
    getToken: async () => token,
    utteranceHandling: createUtteranceTranscription({ openTranscribeStream, transcribe, deliver: (text) => delivered.push(text) }),
  });
  controller.setVoiceInputEnabled(true);
  await vi.waitFor(() => expect(engine).toBeDefined());
});

afterEach(() => {
  controller.setVoiceInputEnabled(false);
  vi.restoreAllMocks();
});

describe("utterance transcription against the backend", () => {
  it("streams the utterance's frames and hands over the streamed text, with no batch call", async () => {
    await scriptNext("stream", { transcripts: [" こんに", "ちは "] });
    engine.onSegment(speak(3));
    expect(transcribing()).toBe(1);
    await settled();
    expect(delivered).toEqual(["こんにちは"]);
    const [stream] = await backendRequests(STREAM_PATH);
    expect(stream.stream?.messages.map((m) => m.bytes ?? m.text)).toEqual([1024, 1024, 1024, '{"type":"finalize"}']);
    expect(await backendRequests(BATCH_PATH)).toEqual([]);
  });

  it.each([
    { name: "refused (401)", step: { reject: { status: 401, error: "invalid token" } }, warning: "failed" },
    { name: "closed early", step: { closeBeforeFinalize: { afterBytes: 1024, code: 1011 } }, warning: "failed" },
    { name: "white space only", step: { transcripts: [" ", "\n"] }, warning: "returned empty" },
  ])("falls back to one batch call when the stream is $name", async ({ step, warning }) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await scriptNext("stream", step);
    await scriptNext("transcribe", { text: "バッチの文字起こし" });
    engine.onSegment(speak(25));
    await settled();
    expect(delivered).toEqual(["バッチの文字起こし"]);
    const batch = await backendRequests(BATCH_PATH);
    expect(batch.map((request) => request.wav?.dataBytes)).toEqual([25 * FRAME * 2]);
    expect(warn.mock.calls[0][0]).toBe(`[voice] streaming transcribe ${warning}, falling back to batch`);
  });

  it("falls back to one batch call when the stream stalls past the finish timeout", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    await scriptNext("stream", { stall: true });
    engine.onSegment(speak(2));
    await new Promise((resolve) => setTimeout(resolve, 4000));
    expect(await backendRequests(BATCH_PATH)).toEqual([]);
    await settled();
    expect(await backendRequests(BATCH_PATH)).toHaveLength(1);
    expect(delivered).toEqual([expect.stringMatching(/^こんにちは/)]);
  });

  it("hands over nothing when both routes yield blank text, and logs nothing as a failure", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const error = vi.spyOn(console, "error");
    await scriptNext("stream", { transcripts: [] });
    await scriptNext("transcribe", { text: "  " });
    engine.onSegment(speak(2));
    await settled();
    expect(delivered).toEqual([]);
    expect(await backendRequests(BATCH_PATH)).toHaveLength(1);
    expect(error).not.toHaveBeenCalled();
  });

  it("loses the utterance when the batch call fails too, and counts it out", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await scriptNext("stream", { reject: { status: 503 } });
    await scriptNext("transcribe", { status: 500 });
    engine.onSegment(speak(2));
    await settled();
    expect(delivered).toEqual([]);
    expect(error).toHaveBeenCalledExactlyOnceWith("[voice] transcribe failed", new Error("scripted failure (status 500)"));
    expect(await backendRequests(BATCH_PATH)).toHaveLength(1);
  });

  it("counts two overlapping transcriptions to 2 and hands each over as it finishes", async () => {
    await scriptNext("stream", { transcripts: ["ひとつめ"], delayMs: 600 }, { transcripts: ["ふたつめ"], delayMs: 100 });
    engine.onSegment(speak(2));
    engine.onSegment(speak(2));
    expect(transcribing()).toBe(2);
    await vi.waitFor(() => expect(delivered).toEqual(["ふたつめ"]));
    expect(transcribing()).toBe(1);
    await settled();
    expect(delivered).toEqual(["ふたつめ", "ひとつめ"]);
    expect(await backendRequests(STREAM_PATH)).toHaveLength(2);
  });

  it("aborts the stream of a misfire and transcribes nothing", async () => {
    speak(2);
    await vi.waitFor(async () => expect(await backendRequests(STREAM_PATH)).toHaveLength(1));
    engine.onSegmentAborted();
    expect(transcribing()).toBe(0);
    await vi.waitFor(async () => expect((await backendRequests(STREAM_PATH))[0]?.stream?.close?.by).toBe("client"));
    expect(await backendRequests(BATCH_PATH)).toEqual([]);
  });

  it("sends a segment delivered after a stop to the batch call; its stream was aborted", async () => {
    const wav = speak(2);
    controller.setVoiceInputEnabled(false);
    engine.onSegment(wav);
    await settled();
    expect(delivered).toEqual([expect.stringMatching(/^こんにちは/)]);
    expect((await backendRequests(STREAM_PATH)).filter((request) => request.stream?.finalized)).toEqual([]);
    expect(await backendRequests(BATCH_PATH)).toHaveLength(1);
  });
});
