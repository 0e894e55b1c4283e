import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { bubbleDuration } from "./bubble-duration";
import { useBubble, type BubbleReply } from "./use-bubble";

describe("bubbleDuration", () => {
  it.each([
    ["empty", "", 3000],
    ["40 code units", "x".repeat(40), 6600],
    ["50 code units", "あ".repeat(50), 7500],
    ["a surrogate pair counts twice", "😀", 3180],
    ["100 code units", "x".repeat(100), 12000],
    ["beyond 100", "x".repeat(500), 12000],
  ])("%s", (_name, text, ms) => expect(bubbleDuration(text)).toBe(ms));
});

describe("useBubble", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const reply = (id: string, length: number): BubbleReply => ({ id, text: "x".repeat(length) });

  it("skips the reply it starts with and shows the next for its duration", () => {
    const { result, rerender } = renderHook(({ latest }) => useBubble(latest), {
      initialProps: { latest: reply("old", 10) as BubbleReply | undefined },
    });
    expect(result.current).toEqual({ text: undefined, visible: false });

    rerender({ latest: reply("new", 40) });
    expect(result.current).toEqual({ text: "x".repeat(40), visible: true });
    act(() => {
      vi.advanceTimersByTime(6599);
    });
    expect(result.current.visible).toBe(true);
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(result.current).toEqual({ text: "x".repeat(40), visible: false });
  });

  it("restarts with a newer reply and ignores a re-render of the same one", () => {
    const { result, rerender } = renderHook(({ latest }) => useBubble(latest), {
      initialProps: { latest: undefined as BubbleReply | undefined },
    });
    rerender({ latest: reply("a", 40) });
    act(() => {
      vi.advanceTimersByTime(2000);
    });
    rerender({ latest: reply("b", 0) });
    rerender({ latest: reply("b", 0) });
    act(() => {
      vi.advanceTimersByTime(2999);
    });
    expect(result.current).toEqual({ text: "", visible: true });
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(result.current.visible).toBe(false);
  });
});
