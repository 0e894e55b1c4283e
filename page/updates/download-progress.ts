import type { DownloadEvent } from "./updater";

export interface DownloadProgress {
  received: number;
  total: number | null;
  // null while the total is unknown: the bar is indeterminate.
  percent: number | null;
}

export const NO_PROGRESS: DownloadProgress = { received: 0, total: null, percent: null };

const knownTotal = (total: number | null): total is number => typeof total === "number" && total > 0;

export function applyDownloadEvent(progress: DownloadProgress, event: DownloadEvent): DownloadProgress {
  switch (event.event) {
    case "Started": {
      const total = event.data.contentLength;
      return { received: 0, total, percent: knownTotal(total) ? 0 : null };
    }
    case "Progress": {
      const received = progress.received + event.data.chunkLength;
      const percent = knownTotal(progress.total) ? Math.min(100, (received / progress.total) * 100) : progress.percent;
      return { ...progress, received, percent };
    }
    default:
      return { ...progress, percent: 100 };
  }
}

export function progressText(percent: number | null): string {
  return percent === null ? "ダウンロード中…" : `ダウンロード中… ${Math.round(percent)}%`;
}
