import { describe, expect, it } from "vitest";
import { bandBinRanges, binWidthOf, frameFeatures } from "./spectrum-features";
import { HISTORY_SIZE, VisemeAnalyzer } from "./viseme-analyzer";
import { holdFactor, pickViseme, type VisemeScores } from "./viseme-scores";
import { VISEMES, type Viseme } from "./visemes";

const RATE = 48000;
const FRAME_MS = 16;

/** A spectrum whose seven bands sit at the given levels (0..1) and whose bins above 8 kHz sit at `highs`. */
function spectrum(levels: number[], highs = 0): Uint8Array {
  const magnitudes = new Uint8Array(1024);
  bandBinRanges(binWidthOf(RATE)).forEach(([from, to], band) => magnitudes.fill(Math.round(levels[band] * 255), from, to));
  magnitudes.fill(Math.round(highs * 255), 341, 1023);
  return magnitudes;
}

// Levels of 1 keep bands exactly equal where a rule compares them.
const SPECTRA = {
  quietLow: spectrum([0.3, 0.1, 0, 0, 0, 0, 0]),
  openVowel: spectrum([0.6, 0.2, 0.3, 0.9, 0.1, 0.1, 0.05]),
  frontVowel: spectrum([0.8, 0.8, 0.5, 0.2, 0.1, 0.05, 0]),
  narrowVowel: spectrum([0.7, 0.2, 0.8, 0.3, 0.1, 0.05, 0]),
  flatMids: spectrum([0.9, 0.5, 0.5, 0.5, 0.1, 0.05, 0]),
  lowHeavy: spectrum([1, 1, 1, 0.2, 0.1, 0.05, 0]),
  burstAt4k: spectrum([0.3, 0.3, 0.08, 0.08, 0.3, 0.4, 0.2], 1 / 255),
  hissAt4k: spectrum([0.1, 0.1, 0.08, 0.08, 0.3, 0.4, 0.5]),
  hissAt6k: spectrum([0.1, 0.1, 0.08, 0.08, 0.3, 0.4, 0.5], 0.03),
  hissAt7k: spectrum([0.1, 0.1, 0.08, 0.08, 0.3, 0.4, 0.5], 0.05),
  nasalHum: spectrum([0.6, 0.6, 0.08, 0.08, 0.3, 0.3, 0.1]),
  silence: new Uint8Array(1024),
};
type SpectrumName = keyof typeof SPECTRA;

/** Feeds the frames one display frame apart and returns the last viseme. */
function run(frames: SpectrumName[], analyzer = new VisemeAnalyzer(RATE)): Viseme {
  analyzer.reset(0);
  let viseme: Viseme = "sil";
  frames.forEach((name, i) => (viseme = analyzer.analyze(SPECTRA[name], (i + 1) * FRAME_MS)));
  return viseme;
}

describe("spectrum features", () => {
  it.each([
    // 48 kHz: 23.4375 Hz per bin.
    [
      48000,
      [
        [2, 9],
        [9, 17],
        [17, 34],
        [34, 64],
        [64, 107],
        [107, 171],
        [171, 341],
      ],
    ],
    // 16 kHz: 8 kHz lies past bin 1023, which is never included.
    [
      16000,
      [
        [6, 26],
        [26, 51],
        [51, 102],
        [102, 192],
        [192, 320],
        [320, 512],
        [512, 1023],
      ],
    ],
    // 100 Hz per bin: 50 Hz is half a bin and rounds up.
    [
      204800,
      [
        [1, 2],
        [2, 4],
        [4, 8],
        [8, 15],
        [15, 25],
        [25, 40],
        [40, 80],
      ],
    ],
  ])("band bins at %i Hz", (rate, ranges) => {
    expect(bandBinRanges(binWidthOf(rate))).toEqual(ranges);
  });

  it("averages magnitude / 255 per band and weights the centroid by bin frequency", () => {
    const magnitudes = new Uint8Array(1024);
    magnitudes[3] = 255; // band 0: one bin of seven at full level
    magnitudes[500] = 51; // above every band: only the centroid sees it
    const binWidth = binWidthOf(RATE);
    const features = frameFeatures(magnitudes, binWidth, bandBinRanges(binWidth))!;
    expect(features.bands).toEqual([1 / 7, 0, 0, 0, 0, 0, 0]);
    expect(features.volume).toBeCloseTo(1 / 49, 12);
    expect(features.centroid).toBeCloseTo((3 * binWidth * 1 + 500 * binWidth * 0.2) / 1.2, 9);
    expect(frameFeatures(new Uint8Array(1024), binWidth, bandBinRanges(binWidth))).toBeNull();
  });
});

describe("VisemeAnalyzer", () => {
  it.each<[string, SpectrumName[], Viseme]>([
    ["nothing heard yet", ["silence"], "sil"],
    ["quiet low sound", ["quietLow"], "sil"],
    ["open vowel: band 3 over band 2 over band 1", ["openVowel"], "aa"],
    ["bands falling from 1 to 3", ["frontVowel"], "E"],
    ["band 2 peaking", ["narrowVowel"], "I"],
    ["bands 1 to 3 level", ["flatMids"], "O"],
    ["bands 0 and 1 level, little above", ["lowHeavy"], "U"],
    ["centroid between 4 and 5 kHz", ["burstAt4k"], "PP"],
    ["centroid between 4 and 5 kHz with strong highs", ["hissAt4k"], "DD"],
    ["centroid above 7 kHz", ["hissAt7k"], "DD"],
    ["centroid between 5 and 7 kHz", ["hissAt6k"], "kk"],
    ["centroid between 1 and 4 kHz without vowel bands", ["nasalHum"], "nn"],
    ["centroid jumping up by more than 1 kHz into strong highs", ["hissAt4k", "hissAt7k"], "FF"],
  ])("%s gives %s", (_name, frames, expected) => {
    expect(run(frames)).toBe(expected);
  });

  it("ignores frames without sound once sound has come", () => {
    const analyzer = new VisemeAnalyzer(RATE);
    expect(run(["openVowel", "silence", "silence"], analyzer)).toBe("aa");
    expect(analyzer.history).toHaveLength(1);
  });

  it("keeps the last ten frames with sound", () => {
    const analyzer = new VisemeAnalyzer(RATE);
    run(["openVowel", "openVowel", ...Array<SpectrumName>(HISTORY_SIZE).fill("flatMids")], analyzer);
    expect(analyzer.history).toHaveLength(HISTORY_SIZE);
    expect(analyzer.viseme).toBe("O");
  });

  it("restarts the hold clock only when the viseme changes", () => {
    const analyzer = new VisemeAnalyzer(RATE);
    analyzer.reset(0);
    analyzer.analyze(SPECTRA.openVowel, 10);
    analyzer.analyze(SPECTRA.openVowel, 30);
    expect([analyzer.viseme, analyzer.visemeStartTime]).toEqual(["aa", 10]);
  });
});

describe("hold and ties", () => {
  it.each([
    [0, 1.3],
    [100, 1.3],
    [350, 0.75],
    [600, 0.5],
    [5000, 0.5],
  ])("a viseme current for %i ms weighs %f", (heldMs, factor) => {
    expect(holdFactor(heldMs)).toBeCloseTo(factor, 12);
  });

  const scores = (given: Partial<VisemeScores>) => ({ ...Object.fromEntries(VISEMES.map((v) => [v, 0])), ...given }) as VisemeScores;

  it.each<[string, Partial<VisemeScores>, Viseme, number, Viseme]>([
    ["all zero", {}, "O", 0, "sil"],
    ["sil and aa tied, neither current", { sil: 1, aa: 1 }, "O", 0, "sil"],
    ["a fresh viseme holds against a stronger one", { aa: 1, O: 0.9 }, "O", 50, "O"],
    ["an old viseme gives way", { aa: 1, O: 0.9 }, "O", 350, "aa"],
  ])("%s", (_name, given, current, heldMs, expected) => {
    expect(pickViseme(scores(given), current, heldMs)).toBe(expected);
  });
});
