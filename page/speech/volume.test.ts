import { describe, expect, it } from "vitest";
import { clampVolume, speechVolume } from "./volume";

describe("reply volume", () => {
  it.each([
    [0.4, 0.4],
    [1.7, 1],
    [-0.3, 0],
    [Number.NaN, 1],
    [Number.POSITIVE_INFINITY, 1],
    [undefined, 1],
  ])("%s plays at %s", (value, gain) => {
    expect(clampVolume(value)).toBe(gain);
  });

  it("is silent when muted, whatever the slider says", () => {
    expect(speechVolume({ voiceVolume: 0.6, isMuted: true })).toBe(0);
    expect(speechVolume({ voiceVolume: 0.6, isMuted: false })).toBe(0.6);
  });
});
