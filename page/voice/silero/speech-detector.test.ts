// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { FrameProcessor } from "./frame-processor";
import { MAX_WAITING_FRAMES, SpeechDetector } from "./speech-detector";

afterEach(() => {
  vi.restoreAllMocks();
});

// A model that answers only when the test lets it, with the probabilities given in turn (then 0.1); the frames it saw are counted.
function heldModel(answersInTurn: number[] = []) {
  const answers: (() => void)[] = [];
  let held = true;
  const next = () => answersInTurn.shift() ?? 0.1;
  const probability = vi.fn(() => {
    const value = next();
    return held ? new Promise<number>((resolve) => answers.push(() => resolve(value))) : Promise.resolve(value);
  });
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
  const probabilities: number[] = [];
  const processor = new FrameProcessor({
    onFrame: (frame, probability) => {
      processed.push(frame);
      probabilities.push(probability);
    },
    onSpeechStart: () => {},
    onSpeechRealStart: () => {},
    onMisfire: () => {},
    onSpeechEnd: () => {},
  });
  const detector = new SpeechDetector(model, processor);
  detector.resume();
  return { detector, processed, probabilities };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const frames = (count: number) => Array.from({ length: count }, () => new Float32Array(512));

describe("speech detector behind a slow model", () => {
  it("keeps a bounded number of frames waiting for the model; the rest skip it with the probability before them, and every frame is processed in order", async () => {
    const held = heldModel([0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8]);
    const { detector, processed, probabilities } = detectorWith(held.model);
    const sent = frames(MAX_WAITING_FRAMES + 12);
    for (const frame of sent) detector.push(frame);
    expect(detector.busy).toBe(true);
    expect(held.probability).toHaveBeenCalledTimes(MAX_WAITING_FRAMES);

    held.catchUp();
    await flush();
    expect(processed).toEqual(sent);
    expect(probabilities).toEqual([0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, ...Array(13).fill(0.8)]);
    expect(detector.busy).toBe(false);
    // Caught up, the model evaluates every frame again.
    detector.push(new Float32Array(512));
    expect(held.probability).toHaveBeenCalledTimes(MAX_WAITING_FRAMES + 1);
  });

  it("hands every waiting frame to the model before the first answer, and processes none that was in flight or skipping it at a pause", async () => {
    const held = heldModel();
    const { detector, processed } = detectorWith(held.model);
    for (const frame of frames(MAX_WAITING_FRAMES + 2)) detector.push(frame);
    expect(held.probability).toHaveBeenCalledTimes(MAX_WAITING_FRAMES);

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

  it("counts the frames that skipped the model, and those the microphone path skipped, in the timing line", async () => {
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
    expect(info.mock.calls[0][0]).toMatch(/^\[timing\] vad\.model\.run \d+\.\d{3}ms per frame over 500 frames, 17 skipped$/);
  });
});
