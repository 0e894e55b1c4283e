// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { screenTranscript } from "./transcript-screening";

afterEach(() => {
  vi.restoreAllMocks();
});

describe("transcript screening", () => {
  it.each([
    { name: "plain text, trimmed", text: "  こんにちは\n", passed: "こんにちは" },
    { name: "Latin letters", text: "OK", passed: "OK" },
    { name: "one letter among digits", text: "3時", passed: "3時" },
    { name: "empty", text: "", passed: null },
    { name: "white space only", text: " \u3000\t", passed: null },
    { name: "digits only", text: "123", passed: null },
    { name: "an ellipsis", text: "…", passed: null },
    { name: "punctuation and symbols", text: "!? ♪ 100%", passed: null },
    { name: "a known phrase", text: "ご視聴ありがとうございました", passed: null },
    { name: "a known phrase with a full stop", text: "ご視聴ありがとうございました。", passed: null },
    { name: "a known phrase broken by spaces, with an exclamation", text: " ご視聴 ありがとう ございました！", passed: null },
    { name: "a known phrase in quotes and brackets", text: "「（チャンネル登録よろしくお願いします）」〜", passed: null },
    { name: "a known phrase inside a longer text", text: "ご視聴ありがとうございました、また明日", passed: "ご視聴ありがとうございました、また明日" },
    { name: "a near miss", text: "ご視聴ありがとうございます", passed: "ご視聴ありがとうございます" },
  ])("$name", ({ text, passed }) => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    expect(screenTranscript(text)).toBe(passed);
  });

  it("logs a dropped phrase and nothing for text without letters", () => {
    const info = vi.spyOn(console, "info").mockImplementation(() => {});
    screenTranscript("123");
    screenTranscript("…");
    expect(info).not.toHaveBeenCalled();
    screenTranscript(" 字幕は視聴者によって作成されました ");
    expect(info).toHaveBeenCalledExactlyOnceWith("[voice] dropped hallucination:", "字幕は視聴者によって作成されました");
  });
});
