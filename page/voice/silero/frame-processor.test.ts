// @vitest-environment node
import { describe, expect, it } from "vitest";
import { FrameProcessor } from "./frame-processor";

// Runs scripted probabilities through a processor; frames are known by their index.
// Events read like "start@3", "real@9", "misfire@20", "end@40 frames 0-40".
function run(probabilities: number[], { stopAt }: { stopAt?: number } = {}) {
  const events: string[] = [];
  const frames = probabilities.map(() => new Float32Array(512));
  const indexOf = new Map<Float32Array, number>(frames.map((frame, i) => [frame, i]));
  let at = 0;
  const processor = new FrameProcessor({
    onFrame: () => {},
    onSpeechStart: () => events.push(`start@${at}`),
    onSpeechRealStart: () => events.push(`real@${at}`),
    onMisfire: () => events.push(`misfire@${at}`),
    onSpeechEnd: (ended) => events.push(`end@${at} frames ${indexOf.get(ended[0])}-${indexOf.get(ended.at(-1)!)}`),
  });
  processor.active = true;
  for (; at < probabilities.length; at++) {
    if (at === stopAt) processor.endUtterance();
    processor.process(frames[at], probabilities[at]);
  }
  return events;
}

const repeat = (p: number, count: number) => Array<number>(count).fill(p);

describe("frame processor", () => {
  it.each([
    { name: "silence", input: repeat(0.1, 100), events: [] },
    { name: "a single blip is a misfire on the 18th quiet frame", input: [0.6, ...repeat(0.1, 30)], events: ["start@0", "misfire@18"] },
    {
      name: "exactly 7 speech frames make a segment, with the pad of 25 frames before the start",
      input: [...repeat(0.1, 40), ...repeat(0.9, 7), ...repeat(0.1, 18)],
      events: ["start@40", "real@46", "end@64 frames 15-64"],
    },
    { name: "6 speech frames are a misfire", input: [...repeat(0.1, 5), ...repeat(0.9, 6), ...repeat(0.1, 18)], events: ["start@5", "misfire@28"] },
    {
      name: "a pause shorter than the redemption keeps one utterance",
      input: [...repeat(0.9, 4), ...repeat(0.1, 17), ...repeat(0.9, 4), ...repeat(0.1, 18)],
      events: ["start@0", "real@23", "end@42 frames 0-42"],
    },
    {
      name: "a pause of the redemption makes two",
      input: [...repeat(0.9, 8), ...repeat(0.1, 18), ...repeat(0.9, 8), ...repeat(0.1, 18)],
      events: ["start@0", "real@6", "end@25 frames 0-25", "start@26", "real@32", "end@51 frames 26-51"],
    },
    {
      name: "frames between the thresholds neither count as speech nor end it",
      input: [...repeat(0.1, 2), ...Array.from({ length: 200 }, (_, i) => (i % 2 ? 0.4 : 0.6))],
      events: ["start@2", "real@14"],
    },
    {
      name: "frames at 0.35 and 0.5 exactly",
      input: [0.5, ...repeat(0.35, 40), ...repeat(0.34, 18)],
      events: ["start@0", "misfire@58"],
    },
  ])("$name", ({ input, events }) => {
    expect(run(input)).toEqual(events);
  });

  it("ends an utterance at once when asked, as a segment or a misfire, and then waits for new speech", () => {
    expect(run([...repeat(0.9, 10), ...repeat(0.9, 5)], { stopAt: 10 })).toEqual(["start@0", "real@6", "end@10 frames 0-9", "start@10"]);
    expect(run([...repeat(0.9, 3), 0.1, 0.1], { stopAt: 3 })).toEqual(["start@0", "misfire@3"]);
    expect(run(repeat(0.1, 5), { stopAt: 3 })).toEqual([]);
  });
});
