// Per-frame features of an analyser spectrum: seven band levels, their mean
// and the spectral centroid.

export const FFT_SIZE = 2048;
export const BIN_COUNT = FFT_SIZE / 2;

/** Frequency bands in Hz, low to high. */
export const BANDS: readonly (readonly [number, number])[] = [
  [50, 200],
  [200, 400],
  [400, 800],
  [800, 1500],
  [1500, 2500],
  [2500, 4000],
  [4000, 8000],
];

export interface FrameFeatures {
  bands: number[];
  volume: number;
  centroid: number;
}

export function binWidthOf(sampleRate: number): number {
  return sampleRate / FFT_SIZE;
}

/** Half-open bin ranges [from, to) of the bands; halves round upwards, the top bin is never included. */
export function bandBinRanges(binWidth: number): [number, number][] {
  return BANDS.map(([low, high]) => [Math.round(low / binWidth), Math.round(Math.min(high / binWidth, BIN_COUNT - 1))]);
}

/**
 * Features of one frame of byte magnitudes (0..255 per bin), or null when
 * the frame holds no sound at all.
 */
export function frameFeatures(magnitudes: ArrayLike<number>, binWidth: number, ranges: readonly (readonly [number, number])[]): FrameFeatures | null {
  let total = 0;
  let weighted = 0;
  for (let bin = 0; bin < magnitudes.length; bin += 1) {
    const m = magnitudes[bin] / 255;
    total += m;
    weighted += bin * binWidth * m;
  }
  if (total === 0) return null;
  const bands = ranges.map(([from, to]) => {
    if (to <= from) return 0;
    let sum = 0;
    for (let bin = from; bin < to; bin += 1) sum += magnitudes[bin] / 255;
    return sum / (to - from);
  });
  const volume = bands.reduce((a, b) => a + b, 0) / bands.length;
  return { bands, volume, centroid: weighted / total };
}
