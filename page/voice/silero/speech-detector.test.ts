// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { FrameProcessor } from "./frame-processor";
import { MAX_WAITING_FRAMES, SpeechDetector } from "./speech-detector";

afterEach(() => {
  vi.restoreAllMocks();
});

// A model that answers only when the test lets it; the frames it saw are counted.
function heldModel() {
  const answers: (() => void)[] = [];
  let held = true;
  const probability = vi.fn(() => (held ? new Promise<number>((resolve) => answers.push(() => resolve(0.1))) : Promise.resolve(0.1)));
  return {
    model: { probability, resetState: () => {}, release: async () => {} },
    probability,
    catchUp() {
      held = false;
      for (const answer of answers.splice(0)) answer();
    },
  };
}

function detectorWith(model: ReturnType<typeof heldModel>["model"]) {
  const processed: Float32Array[] = [];
  const processor = new FrameProcessor({
    onFrame: (frame) => processed.push(frame),
    onSpeechStart: () => {},
    onSpeechRealStart: () => {},
    onMisfire: () => {},
    onSpeechEnd: () => {},
  });
  const detector = new SpeechDetector(model, processor);
  detector.resume();
  return { detector, processed };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const frames = (count: number) => Array.from({ length: count }, () => new Float32Array(512));

describe("speech detector behind a slow model", () => {
  it("keeps a bounded number of frames waiting, in order, and drops the rest", async () => {
    const held = heldModel();
    const { detector, processed } = detectorWith(held.model);
    const sent = frames(MAX_WAITING_FRAMES + 12);
    for (const frame of sent) detector.push(frame);
    expect(detector.busy).toBe(true);

    held.catchUp();
    await flush();
    expect(processed).toEqual(sent.slice(0, MAX_WAITING_FRAMES));
    expect(detector.busy).toBe(false);
  });

  it("hands every waiting frame to the model before the first answer, and processes none that was in flight at a pause", async () => {
    const held = heldModel();
    const { detector, processed } = detectorWith(held.model);
    for (const frame of frames(3)) detector.push(frame);
    expect(held.probability).toHaveBeenCalledTimes(3);

    detector.pause();
    detector.resume();
    held.catchUp();
    await flush();
    expect(processed).toEqual([]);
    const after = frames(2);
    for (const frame of after) detector.push(frame);
    await flush();
    expect(processed).toEqual(after);
  });

  it("counts the dropped frames, and those the microphone path skipped, in the timing line", async () => {
    const info = vi.spyOn(console, "info").mockImplementation(() => {});
    const held = heldModel();
    const { detector } = detectorWith(held.model);
    for (const frame of frames(MAX_WAITING_FRAMES + 12)) detector.push(frame);
    detector.skipped(5);
    held.catchUp();
    await flush();
    // 500 model runs make one line.
    for (const frame of frames(500 - MAX_WAITING_FRAMES)) {
      detector.push(frame);
      await flush();
    }
    expect(info).toHaveBeenCalledTimes(1);
    expect(info.mock.calls[0][0]).toMatch(/^\[timing\] vad\.model\.run \d+\.\d{3}ms per frame over 500 frames, 17 dropped$/);
  });
});
