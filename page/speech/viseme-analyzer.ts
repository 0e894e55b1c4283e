// Turns successive analyser spectra into visemes. One per playback; the
// audio graph that feeds it lives in lip-sync.ts.
import { bandBinRanges, binWidthOf, frameFeatures, type FrameFeatures } from "./spectrum-features";
import { pickViseme, scoreVisemes } from "./viseme-scores";
import type { Viseme } from "./visemes";

export const HISTORY_SIZE = 10;

export class VisemeAnalyzer {
  readonly binWidth: number;
  private readonly ranges: [number, number][];
  history: FrameFeatures[] = [];
  viseme: Viseme = "sil";
  visemeStartTime = 0;
  /** Features of the frame analysed last; null when it held no sound. */
  lastFeatures: FrameFeatures | null = null;

  constructor(sampleRate: number) {
    this.binWidth = binWidthOf(sampleRate);
    this.ranges = bandBinRanges(this.binWidth);
  }

  reset(now: number): void {
    this.history = [];
    this.viseme = "sil";
    this.visemeStartTime = now;
    this.lastFeatures = null;
  }

  /** The viseme for one frame of byte magnitudes taken at `now` (ms). Frames without sound keep the history as it is. */
  analyze(magnitudes: ArrayLike<number>, now: number): Viseme {
    const features = frameFeatures(magnitudes, this.binWidth, this.ranges);
    this.lastFeatures = features;
    if (features) {
      this.history.push(features);
      if (this.history.length > HISTORY_SIZE) this.history.shift();
    }
    if (this.history.length === 0) {
      this.viseme = "sil";
      return this.viseme;
    }
    const winner = pickViseme(scoreVisemes(this.history), this.viseme, now - this.visemeStartTime);
    if (winner !== this.viseme) this.visemeStartTime = now;
    this.viseme = winner;
    return winner;
  }
}
