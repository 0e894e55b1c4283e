// @vitest-environment node
import { describe, expect, it } from "vitest";
import { Downsampler } from "./downsampler";

// Input whose sample i is i (so a mean reveals exactly which samples went into it).
const ramp = (from: number, count: number) => Float32Array.from({ length: count }, (_, i) => from + i);

describe("downsampler", () => {
  it.each([
    // 48 kHz: three input samples per output sample, 1536 used up per frame.
    { rate: 48000, blocks: [128, 128, 1280], used: 1536, frames: 1 },
    { rate: 48000, blocks: [4096, 4096], used: 1536, frames: 5 },
    // 44.1 kHz: 512·2.75625 = 1411.2, so 1412 samples are used up per frame.
    { rate: 44100, blocks: [1411], used: 1412, frames: 0 },
    { rate: 44100, blocks: [1411, 1], used: 1412, frames: 1 },
    { rate: 44100, blocks: [4096, 4096, 4096], used: 1412, frames: 8 },
  ])("$rate Hz in blocks of $blocks: $frames frames, each starting $used samples after the last", ({ rate, blocks, used, frames }) => {
    const downsampler = new Downsampler(rate);
    let from = 0;
    const out = blocks.flatMap((size) => {
      const made = downsampler.push(ramp(from, size));
      from += size;
      return made;
    });
    expect(out.map((frame) => frame.length)).toEqual(Array(frames).fill(512));
    // A frame's first sample is the mean of its first three input samples.
    expect(out.map((frame) => frame[0])).toEqual(out.map((_, j) => j * used + 1));
  });

  it("averages three samples per output sample at 48 kHz", () => {
    const [frame] = new Downsampler(48000).push(ramp(0, 1536));
    expect(Array.from(frame.slice(0, 3))).toEqual([1, 4, 7]);
    expect(frame[511]).toBe(1534);
  });

  it("averages three or two samples by where k·2.75625 falls at 44.1 kHz", () => {
    const [first, second] = new Downsampler(44100).push(ramp(0, 2 * 1412));
    // [0, 2.756) → 0..2; [2.756, 5.51) → 3..5; [5.51, 8.27) → 6..8; [8.27, 11.03) → 9..11; [11.03, 13.78) → 12..13.
    expect(Array.from(first.slice(0, 5))).toEqual([1, 4, 7, 10, 12.5]);
    // Output sample 160 starts exactly at input 441.
    expect(first[160]).toBe(442);
    // The second frame starts at input 1412, the first not used up.
    expect(second[0]).toBe(1413);
  });

  it("counts the frames a skipped block would have made and keeps the rest for the next frame", () => {
    const downsampler = new Downsampler(48000);
    // 1000 waiting + 4096 skipped = 5096: three frames of 1536 left out, 488 samples kept.
    expect(downsampler.push(ramp(0, 1000))).toEqual([]);
    expect(downsampler.skip(ramp(1000, 4096))).toBe(3);
    const [next] = downsampler.push(ramp(5096, 1048));
    expect(next[0]).toBe(4609);
  });

  it("refuses rates below 16 kHz", () => {
    expect(() => new Downsampler(8000)).toThrow();
  });
});
