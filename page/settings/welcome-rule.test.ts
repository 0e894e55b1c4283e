import { describe, expect, it } from "vitest";
import { shouldWelcome } from "./welcome-rule";

const NOW = Date.parse("2026-03-01T12:00:00.000Z");
const minutesAgo = (minutes: number) => new Date(NOW - minutes * 60_000).toISOString();

describe("welcome rule", () => {
  it.each([
    { name: "created 29 minutes ago", seen: null, createdAt: minutesAgo(29), shown: true },
    { name: "created 31 minutes ago", seen: null, createdAt: minutesAgo(31), shown: false },
    { name: "created exactly 30 minutes ago", seen: null, createdAt: minutesAgo(30), shown: false },
    { name: "created in the future", seen: null, createdAt: minutesAgo(-90), shown: true },
    { name: "created 29 minutes ago, in Supabase's own form", seen: null, createdAt: "2026-03-01T11:31:00.123456Z", shown: true },
    { name: "an unparsable time stamp", seen: null, createdAt: "yesterday-ish", shown: false },
    { name: "no time stamp", seen: null, createdAt: undefined, shown: false },
    { name: "an empty time stamp", seen: null, createdAt: "", shown: false },
    { name: "already seen", seen: "1", createdAt: minutesAgo(1), shown: false },
    { name: "a seen mark other than 1", seen: "true", createdAt: minutesAgo(1), shown: true },
  ])("$name: shown $shown", ({ seen, createdAt, shown }) => {
    expect(shouldWelcome(seen, createdAt, NOW)).toBe(shown);
  });
});
