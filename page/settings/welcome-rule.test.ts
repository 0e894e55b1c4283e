import { describe, expect, it } from "vitest";
import { isWelcomeSeenMark, shouldWelcome } from "./welcome-rule";

const NOW = Date.parse("2026-03-01T12:00:00.000Z");
const minutesAgo = (minutes: number) => new Date(NOW - minutes * 60_000).toISOString();

describe("welcome rule", () => {
  it.each([
    { name: "created 29 minutes ago", seen: false, createdAt: minutesAgo(29), shown: true },
    { name: "created 31 minutes ago", seen: false, createdAt: minutesAgo(31), shown: false },
    { name: "created exactly 30 minutes ago", seen: false, createdAt: minutesAgo(30), shown: false },
    { name: "created in the future", seen: false, createdAt: minutesAgo(-90), shown: true },
    { name: "created 29 minutes ago, in Supabase's own form", seen: false, createdAt: "2026-03-01T11:31:00.123456Z", shown: true },
    { name: "an unparsable time stamp", seen: false, createdAt: "yesterday-ish", shown: false },
    { name: "no time stamp", seen: false, createdAt: undefined, shown: false },
    { name: "an empty time stamp", seen: false, createdAt: "", shown: false },
    { name: "already seen", seen: true, createdAt: minutesAgo(1), shown: false },
  ])("$name: shown $shown", ({ seen, createdAt, shown }) => {
    expect(shouldWelcome(seen, createdAt, NOW)).toBe(shown);
  });

  it.each<[string | null, boolean]>([
    ["1", true],
    ["true", false],
    [null, false],
  ])("the stored mark %j counts as seen: %s", (stored, seen) => {
    expect(isWelcomeSeenMark(stored)).toBe(seen);
  });
});
