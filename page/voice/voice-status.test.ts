import { describe, expect, it } from "vitest";
import { voiceStatus } from "./voice-status";

describe("voice status", () => {
  it.each([
    { micEnabled: false, failed: true, captureState: "speaking", transcribingCount: 1, status: "off" },
    { micEnabled: true, failed: true, captureState: "speaking", transcribingCount: 1, status: "error" },
    { micEnabled: true, failed: false, captureState: "speaking", transcribingCount: 1, status: "speaking" },
    { micEnabled: true, failed: false, captureState: "listening", transcribingCount: 2, status: "transcribing" },
    { micEnabled: true, failed: false, captureState: "listening", transcribingCount: 0, status: "listening" },
  ] as const)("$status", ({ micEnabled, status, ...state }) => {
    expect(voiceStatus(micEnabled, state)).toBe(status);
  });
});
