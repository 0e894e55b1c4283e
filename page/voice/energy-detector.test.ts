import { describe, expect, it } from "vitest";
import type { VoiceCallbacks } from "./engine";
import { EnergyDetector, FRAME_SAMPLES, MAX_UTTERANCE_FRAMES } from "./energy-detector";

// A frame whose RMS is `level` (every sample at that value).
const frame = (level: number) => new Float32Array(FRAME_SAMPLES).fill(level);
const frames = (level: number, count: number) => Array.from({ length: count }, () => frame(level));

// Runs frames through a detector and records what it reports; the audio frames
// passed on are noted by their input index, runs of consecutive ones folded ("audio 3-9").
function run(input: Float32Array[]) {
  const events: string[] = [];
  const segments: Blob[] = [];
  const levels: number[] = [];
  const indexOf = new Map(input.map((f, i) => [f, i]));
  const noteAudio = (index: number) => {
    const match = events.at(-1)?.match(/^audio (\d+)-(\d+)$/);
    if (match && Number(match[2]) === index - 1) events[events.length - 1] = `audio ${match[1]}-${index}`;
    else events.push(`audio ${index}-${index}`);
  };
  const callbacks: VoiceCallbacks = {
    onStateChange: (state) => events.push(state),
    onLevel: (rms, probability) => {
      levels.push(rms);
      expect(probability).toBe(0);
    },
    onSpeechAudio: (f) => noteAudio(indexOf.get(f)!),
    onSpeechRealStart: () => events.push("real start"),
    onSegmentAborted: () => events.push("aborted"),
    onSegment: (wav) => {
      segments.push(wav);
      events.push(`segment of ${(wav.size - 44) / 2 / FRAME_SAMPLES} frames`);
    },
  };
  const detector = new EnergyDetector(callbacks, 16000);
  for (const f of input) detector.push(f);
  return { events, segments, levels, floor: detector.noiseFloor };
}

describe("energy detector", () => {
  it.each([
    { name: "silence", input: frames(0, 40), events: [] },
    {
      name: "a tone well above the floor, then quiet",
      input: [...frames(0.001, 10), ...frames(0.1, 5), ...frames(0, 6)],
      // The start frame (10) comes as the newest of seven pre-roll frames; the third speech frame makes it real.
      events: ["speaking", "audio 4-12", "real start", "audio 13-20", "listening", "segment of 17 frames"],
    },
    {
      name: "speech shorter than three speech frames",
      input: [...frames(0.001, 3), ...frames(0.1, 2), ...frames(0, 6), ...frames(0, 3)],
      events: ["speaking", "audio 0-10", "listening", "aborted"],
    },
    {
      name: "speech with a pause shorter than six frames",
      input: [...frames(0, 7), ...frames(0.1, 3), ...frames(0, 5), ...frames(0.1, 1), ...frames(0, 6)],
      events: ["speaking", "audio 1-9", "real start", "audio 10-21", "listening", "segment of 21 frames"],
    },
    {
      name: "a background that rises by 1 % a frame",
      input: Array.from({ length: 200 }, (_, i) => frame(0.005 * 1.01 ** i)),
      events: [],
    },
  ])("$name", ({ input, events }) => {
    expect(run(input).events).toEqual(events);
  });

  it("reports every frame's RMS", () => {
    const input = [frame(0.5), new Float32Array(FRAME_SAMPLES).map((_, i) => (i % 2 ? 0.3 : -0.3)), frame(0)];
    expect(run(input).levels.map((level) => level.toFixed(6))).toEqual(["0.500000", "0.300000", "0.000000"]);
  });

  it.each([
    { level: 0.0271, starts: false },
    { level: 0.0272, starts: true },
  ])("after a steady background at 0.01 (floor pulled there), a frame at $level starts: $starts", ({ level, starts }) => {
    const steady = run(frames(0.01, 200));
    expect(steady.events).toEqual([]);
    expect(steady.floor).toBeCloseTo(0.01, 6);
    expect(run([...frames(0.01, 200), frame(level)]).events).toEqual(starts ? ["speaking", "audio 194-200"] : []);
  });

  it("counts speech frames against the floor as it stood at the start, not the larger one reached later", () => {
    // Floor about 0.01: speech frames need 0.018; 0.017 is quiet even though it is loud against silence.
    const input = [...frames(0.01, 200), ...frames(0.05, 2), ...frames(0.017, 6)];
    expect(run(input).events).toEqual(["speaking", "audio 194-207", "listening", "aborted"]);
  });

  it("ends a long utterance at 235 frames, pre-roll included, and goes on listening without a gap", () => {
    const { events, segments } = run([...frames(0.001, 7), ...frames(0.1, 300)]);
    expect(events.slice(0, 6)).toEqual(["speaking", "audio 1-9", "real start", "audio 10-235", "listening", `segment of ${MAX_UTTERANCE_FRAMES} frames`]);
    // The next loud frame starts the next utterance at once, with itself as the only pre-roll.
    expect(events.slice(6, 9)).toEqual(["speaking", "audio 236-238", "real start"]);
    expect(segments[0].size).toBe(44 + 2 * FRAME_SAMPLES * MAX_UTTERANCE_FRAMES);
    expect(segments[0].type).toBe("audio/wav");
  });
});
