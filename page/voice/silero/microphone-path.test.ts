import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { openMicrophonePath, type FrameSink } from "./microphone-path";

// Streams whose tracks record whether they were stopped.
function fakeStream() {
  const track = { stop: vi.fn(), getSettings: () => ({ deviceId: "default-mic" }) };
  return { track, stream: { getTracks: () => [track], getAudioTracks: () => [track] } as unknown as MediaStream };
}

// An audio context without worklets, so the path runs a script processor on the page thread.
class FakeAudioContext {
  static last: FakeAudioContext;
  readonly sampleRate = 48000;
  readonly destination = {};
  readonly connectedStreams: MediaStream[] = [];
  readonly processor = { onaudioprocess: null as ((event: unknown) => void) | null, connect: vi.fn(), disconnect: vi.fn() };
  readonly close = vi.fn(async () => undefined);
  constructor() {
    FakeAudioContext.last = this;
  }
  createScriptProcessor() {
    return this.processor;
  }
  createMediaStreamSource(stream: MediaStream) {
    this.connectedStreams.push(stream);
    return { connect: vi.fn(), disconnect: vi.fn() };
  }
  deliver(samples: number) {
    const block = new Float32Array(samples);
    this.processor.onaudioprocess?.({ inputBuffer: { getChannelData: () => block } });
  }
}

let getUserMedia: ReturnType<typeof vi.fn<() => Promise<MediaStream>>>;

beforeEach(() => {
  vi.stubGlobal("AudioContext", FakeAudioContext);
  getUserMedia = vi.fn<() => Promise<MediaStream>>();
  Object.defineProperty(navigator, "mediaDevices", { configurable: true, value: { getUserMedia, enumerateDevices: async () => [] } });
});

afterEach(() => {
  vi.unstubAllGlobals();
});

function sink(busy = false) {
  return { busy, push: vi.fn(), skipped: vi.fn() } satisfies FrameSink;
}

describe("microphone path, reopened after the utterance cap", () => {
  it.each([
    { name: "closed (voice switched off)", interrupt: (path: { close(): Promise<void> }) => void path.close() },
    { name: "paused again", interrupt: (path: { pause(): void }) => path.pause() },
  ])("releases the microphone that opens after the path was $name", async ({ interrupt }) => {
    const first = fakeStream();
    getUserMedia.mockResolvedValueOnce(first.stream);
    const path = await openMicrophonePath("worklet.js", sink());
    path.pause();
    expect(first.track.stop).toHaveBeenCalled();

    const late = fakeStream();
    let open!: (stream: MediaStream) => void;
    getUserMedia.mockReturnValueOnce(new Promise((resolve) => (open = resolve)));
    const reopening = path.reopen();
    interrupt(path);
    open(late.stream);
    await reopening;

    expect(late.track.stop).toHaveBeenCalled();
    expect(FakeAudioContext.last.connectedStreams).toEqual([first.stream]);
  });

  it("connects the reopened microphone when nothing intervened", async () => {
    const [first, second] = [fakeStream(), fakeStream()];
    getUserMedia.mockResolvedValueOnce(first.stream).mockResolvedValueOnce(second.stream);
    const path = await openMicrophonePath("worklet.js", sink());
    path.pause();
    await path.reopen();
    expect(second.track.stop).not.toHaveBeenCalled();
    expect(FakeAudioContext.last.connectedStreams).toEqual([first.stream, second.stream]);
  });
});

describe("microphone path without worklets", () => {
  // At 48 kHz a frame uses up 1536 samples: a block of 4096 completes two frames.
  it.each([
    { name: "hands the frames of a block over while the sink keeps up", busy: false, pushed: 2, skipped: [] },
    { name: "leaves a block out, counted in frames, while the sink is still busy", busy: true, pushed: 0, skipped: [[2]] },
  ])("$name", async ({ busy, pushed, skipped }) => {
    getUserMedia.mockResolvedValueOnce(fakeStream().stream);
    const frames = sink(busy);
    await openMicrophonePath("worklet.js", frames);
    FakeAudioContext.last.deliver(4096);
    expect(frames.push).toHaveBeenCalledTimes(pushed);
    expect(frames.skipped.mock.calls).toEqual(skipped);
  });
});
