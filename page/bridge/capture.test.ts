import { describe, expect, it } from "vitest";
import { toPageFrames } from "./capture";

describe("toPageFrames", () => {
  const at = () => new Date("2026-12-15T03:04:05.678Z");

  it("keeps order and shares one time stamp", () => {
    const frames = toPageFrames(
      [
        { imageBase64: "AAE=", mimeType: "image/jpeg" },
        { imageBase64: "Ag==", mimeType: "image/png" },
      ],
      at,
    );
    expect(frames.map((f) => [Array.from(f.imageBytes), f.mimeType, f.capturedAt])).toEqual([
      [[0, 1], "image/jpeg", "2026-12-15T03:04:05.678Z"],
      [[2], "image/png", "2026-12-15T03:04:05.678Z"],
    ]);
  });

  it("maps an empty reply to an empty list", () => {
    expect(toPageFrames([], at)).toEqual([]);
  });
});
