import { describe, expect, it } from "vitest";
import { applyDownloadEvent, NO_PROGRESS, progressText, type DownloadProgress } from "./download-progress";
import type { DownloadEvent } from "./updater";

const started = (contentLength: number | null): DownloadEvent => ({ event: "Started", data: { contentLength } });
const chunk = (chunkLength: number): DownloadEvent => ({ event: "Progress", data: { chunkLength } });
const finished: DownloadEvent = { event: "Finished" };

// The percent after each event, from no progress.
function percents(events: DownloadEvent[]): (number | null)[] {
  let progress: DownloadProgress = NO_PROGRESS;
  return events.map((event) => (progress = applyDownloadEvent(progress, event)).percent);
}

describe("download progress", () => {
  it.each([
    ["a known length", [started(200), chunk(50), chunk(100), chunk(50), finished], [0, 25, 75, 100, 100]],
    ["no length: indeterminate until finished", [started(null), chunk(10), chunk(10), finished], [null, null, null, 100]],
    ["a length of 0 counts as none", [started(0), chunk(10), finished], [null, null, 100]],
    ["more bytes than announced stop at 100", [started(100), chunk(80), chunk(80), finished], [0, 80, 100, 100]],
    ["a second start counts again", [started(100), chunk(60), started(200), chunk(50)], [0, 60, 0, 25]],
  ])("%s", (_name, events, expected) => {
    expect(percents(events as DownloadEvent[])).toEqual(expected);
  });

  it.each([
    [null, "ダウンロード中…"],
    [0, "ダウンロード中… 0%"],
    [42.6, "ダウンロード中… 43%"],
    [42.4, "ダウンロード中… 42%"],
    [100, "ダウンロード中… 100%"],
  ])("shows %s as %s", (percent, text) => {
    expect(progressText(percent)).toBe(text);
  });
});
