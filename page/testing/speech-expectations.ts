// What every reply playback must show, in Chromium and in the real binary.
import { expect } from "vitest";
import type { SpeechRecord } from "./speech-scenario";

/** Played to its end: talking 1 → 0, the mouth moved while talking and rests closed. */
export function expectPlayedThrough(record: SpeechRecord): void {
  expect(record.events).toEqual(["reply:start", "reply:end"]);
  expect(record.counts).toEqual([1, 0]);
  expect(new Set(record.mouths.filter((mouth) => mouth !== "closed")).size).toBeGreaterThan(1);
  expect(record.final).toEqual({ talkingCount: 0, mouth: "closed" });
  expect(record.errors).toEqual([]);
}

/** The second reply stopped the first before it started, each ended once, and talking never went above 1. */
export function expectReplaced(record: SpeechRecord): void {
  expect(record.events).toEqual(["first:start", "first:end", "second:start", "second:end"]);
  expect(record.counts).toEqual([1, 0, 1, 0]);
  expect(record.final).toEqual({ talkingCount: 0, mouth: "closed" });
  expect(record.errors).toEqual([]);
}

/** Invalid Base64: the decode line, an end without a start, nothing counted. */
export function expectDecodeFailure(record: SpeechRecord): void {
  expect(record.events).toEqual(["reply:end"]);
  expect(record.counts).toEqual([]);
  expect(record.errors).toEqual(["[audio] base64 decode failed"]);
  expect(record.final).toEqual({ talkingCount: 0, mouth: "closed" });
}

/** Bytes no player can decode: the failure line, one end, the count back at 0. */
export function expectPlaybackFailure(record: SpeechRecord): void {
  expect(record.events.filter((event) => event === "reply:end")).toEqual(["reply:end"]);
  expect(record.events.at(-1)).toBe("reply:end");
  expect(record.errors).toEqual(["[audio] playback failed"]);
  expect(record.final).toEqual({ talkingCount: 0, mouth: "closed" });
}
