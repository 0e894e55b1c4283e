import { describe, expect, it } from "vitest";
import { toPcm16Block } from "./pcm";

describe("toPcm16Block", () => {
  it("limits, scales negative samples by 32768 and others by 32767, and truncates toward zero", () => {
    const cases: [number, number][] = [
      [-1.5, -32768],
      [-1, -32768],
      [-0.5, -16384],
      [0, 0],
      [0.5, 16383],
      [1, 32767],
      [2, 32767],
    ];
    const pcm = toPcm16Block(Float32Array.from(cases.map(([sample]) => sample)));
    expect(Array.from(pcm)).toEqual(cases.map(([, value]) => value));
    expect(pcm.byteLength).toBe(cases.length * 2);
  });
});
