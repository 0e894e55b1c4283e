import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TranscribeStream } from "../api";
import type { StopCapture, VoiceCallbacks } from "./engine";
import { createVoiceController, type CaptureRecord, type UtteranceHandling } from "./voice-controller";
import { useVoiceStore } from "./voice-store";

// An engine start that the test settles, with the callbacks it was given.
interface PendingStart {
  callbacks: VoiceCallbacks;
  signal?: AbortSignal;
  stop: ReturnType<typeof vi.fn<StopCapture>>;
  open(): Promise<void>;
  fail(error: Error): Promise<void>;
}

let starts: PendingStart[];
let clock: number;
let confirmed: ReturnType<typeof vi.fn<() => void>>;
const getToken = () => Promise.resolve("token");
const noUtterances: UtteranceHandling = () => ({ onSpeechAudio() {}, onSegmentAborted() {}, onSegment() {} });

function controller(utteranceHandling = noUtterances) {
  return createVoiceController({
    startVoiceCapture: (callbacks, signal) =>
      new Promise((resolve, reject) => {
        const stop = vi.fn<StopCapture>();
        const settle = async (action: () => void) => {
          action();
          await Promise.resolve();
          await Promise.resolve();
        };
        starts.push({ callbacks, signal, stop, open: () => settle(() => resolve(stop)), fail: (error) => settle(() => reject(error)) });
      }),
    now: () => clock,
    onSpeechConfirmed: confirmed,
    getToken,
    utteranceHandling,
  });
}

const state = () => useVoiceStore.getState();
const initial = useVoiceStore.getState();

beforeEach(() => {
  starts = [];
  clock = 1000;
  confirmed = vi.fn<() => void>();
  useVoiceStore.setState(initial, true);
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe("voice capture controller", () => {
  it("resets the state on start, keeps one capture for a double start, and stops it with the level back at 0", async () => {
    useVoiceStore.setState({ failed: true, captureState: "speaking", transcribingCount: 2, level: 0.2 });
    const voice = controller();
    voice.setVoiceInputEnabled(true);
    voice.setVoiceInputEnabled(true);
    expect(starts).toHaveLength(1);
    expect(state()).toEqual({ failed: false, captureState: "listening", transcribingCount: 0, level: 0.2 });

    await starts[0].open();
    starts[0].callbacks.onStateChange("speaking");
    starts[0].callbacks.onLevel(0.3, 0);
    expect(state()).toMatchObject({ captureState: "speaking", level: 0.3 });
    voice.setVoiceInputEnabled(false);
    expect(starts[0].stop).toHaveBeenCalledTimes(1);
    // Only the level goes back; transcriptions in flight go on.
    expect(state()).toMatchObject({ captureState: "speaking", level: 0 });
    voice.setVoiceInputEnabled(false);
    expect(starts[0].stop).toHaveBeenCalledTimes(1);
  });

  it("a stop while starting calls the start off and stops the engine as soon as it is up; a late level does not count", async () => {
    const voice = controller();
    voice.setVoiceInputEnabled(true);
    expect(starts[0].signal?.aborted).toBe(false);
    voice.setVoiceInputEnabled(false);
    expect(starts[0].signal?.aborted).toBe(true);
    starts[0].callbacks.onLevel(0.4, 0);
    expect(state().level).toBe(0);
    await starts[0].open();
    expect(starts[0].stop).toHaveBeenCalledTimes(1);
  });

  it("a stop while starting hides a start failure", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const voice = controller();
    voice.setVoiceInputEnabled(true);
    voice.setVoiceInputEnabled(false);
    const failure = new Error("no microphone");
    await starts[0].fail(failure);
    expect(state().failed).toBe(false);
    expect(error).toHaveBeenCalledWith("[voice] mic start failed", failure);
  });

  it("switched on, off and on quickly: the first start is stopped once up, the second one stays", async () => {
    const voice = controller();
    voice.setVoiceInputEnabled(true);
    voice.setVoiceInputEnabled(false);
    voice.setVoiceInputEnabled(true);
    expect(starts).toHaveLength(2);
    await starts[1].open();
    await starts[0].open();
    expect(starts[0].stop).toHaveBeenCalledTimes(1);
    expect(starts[1].stop).not.toHaveBeenCalled();
    voice.setVoiceInputEnabled(false);
    expect(starts[1].stop).toHaveBeenCalledTimes(1);
  });

  it("a refused microphone shows the error until voice is switched off and on, which asks again", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const voice = controller();
    voice.setVoiceInputEnabled(true);
    const refused = new DOMException("denied", "NotAllowedError");
    await starts[0].fail(refused);
    expect(state().failed).toBe(true);
    expect(error).toHaveBeenCalledExactlyOnceWith("[voice] mic start failed", refused);

    voice.setVoiceInputEnabled(true);
    expect(starts).toHaveLength(1);
    voice.setVoiceInputEnabled(false);
    expect(state().failed).toBe(true);
    voice.setVoiceInputEnabled(true);
    expect(starts).toHaveLength(2);
    expect(state().failed).toBe(false);
  });

  it("lets a level through at most every 100 ms, on one clock for the whole page", async () => {
    const voice = controller();
    voice.setVoiceInputEnabled(true);
    await starts[0].open();
    const { onLevel } = starts[0].callbacks;
    onLevel(0.1, 0);
    clock += 50;
    onLevel(0.2, 0);
    expect(state().level).toBe(0.1);
    clock += 50;
    onLevel(0.3, 0);
    expect(state().level).toBe(0.3);

    // A new capture right after does not reset the clock.
    voice.setVoiceInputEnabled(false);
    voice.setVoiceInputEnabled(true);
    await starts[1].open();
    clock += 99;
    starts[1].callbacks.onLevel(0.5, 0);
    expect(state().level).toBe(0);
  });

  it("a confirmed utterance makes the companion give way", async () => {
    const voice = controller();
    voice.setVoiceInputEnabled(true);
    await starts[0].open();
    starts[0].callbacks.onSpeechRealStart();
    expect(confirmed).toHaveBeenCalledTimes(1);
  });

  it("hands the utterances to its handling, bound to the record, and aborts its stream on stop", async () => {
    const seen: string[] = [];
    let bound: CaptureRecord | null = null;
    const voice = controller((record, token) => {
      bound = record;
      expect(token).toBe(getToken);
      return {
        onSpeechAudio: (frame) => seen.push(`audio ${frame.length}`),
        onSegmentAborted: () => seen.push("aborted"),
        onSegment: (wav) => seen.push(`segment ${wav.size}`),
      };
    });
    voice.setVoiceInputEnabled(true);
    await starts[0].open();
    const { callbacks } = starts[0];
    callbacks.onSpeechAudio(new Float32Array(3));
    callbacks.onSegmentAborted();
    callbacks.onSegment(new Blob([new Uint8Array(50)]));
    expect(seen).toEqual(["audio 3", "aborted", "segment 50"]);

    const stream = { abort: vi.fn() } as unknown as TranscribeStream;
    bound!.stream = stream;
    voice.setVoiceInputEnabled(false);
    expect(stream.abort).toHaveBeenCalledTimes(1);
    expect(bound).toMatchObject({ cancelled: true, stream: null });
  });
});
