// Cost of the lip-sync analysis of one frame (features, scores, hold) on
// varied speech-like spectra, as a share of the time that frame lasts.
// Prints figures; never fails on timing.
import { performance } from "node:perf_hooks";
import { BIN_COUNT, FFT_SIZE } from "../page/speech/spectrum-features";
import { VisemeAnalyzer } from "../page/speech/viseme-analyzer";

const SAMPLE_RATE = 48000;
const FRAMES = Number(process.env.BENCH_FRAMES ?? 50000);
const DISPLAY_FRAME_MS = 1000 / 60;
const WINDOW_MS = (FFT_SIZE / SAMPLE_RATE) * 1000;

// Deterministic spectra: a falling slope with two formant-like peaks and noise,
// with now and then a silent frame.
function spectra(count: number): Uint8Array[] {
  let seed = 12345;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
  return Array.from({ length: count }, () => {
    const magnitudes = new Uint8Array(BIN_COUNT);
    if (random() < 0.1) return magnitudes;
    const level = 120 + random() * 120;
    const peaks = [10 + random() * 60, 60 + random() * 200];
    for (let bin = 0; bin < BIN_COUNT; bin += 1) {
      const formants = peaks.reduce((sum, peak) => sum + 60 * Math.exp(-(((bin - peak) / 12) ** 2)), 0);
      magnitudes[bin] = Math.max(0, Math.min(255, level - bin * 0.25 + formants + random() * 20));
    }
    return magnitudes;
  });
}

const inputs = spectra(256);
const analyzer = new VisemeAnalyzer(SAMPLE_RATE);
analyzer.reset(0);
let now = 0;
const step = () => analyzer.analyze(inputs[now % inputs.length], (now += 1) * DISPLAY_FRAME_MS);
for (let i = 0; i < 5000; i += 1) step();

const started = performance.now();
for (let i = 0; i < FRAMES; i += 1) step();
const perFrameMs = (performance.now() - started) / FRAMES;

console.log(`lip sync: analysis ${(perFrameMs * 1000).toFixed(2)} µs per frame (${FRAMES} frames, ${BIN_COUNT} bins)`);
console.log(
  `lip sync: share of a 60 Hz display frame (${DISPLAY_FRAME_MS.toFixed(1)} ms): ${((perFrameMs / DISPLAY_FRAME_MS) * 100).toFixed(3)} % (target < 2 %)`,
);
console.log(
  `lip sync: share of the analyser window (${FFT_SIZE} samples at ${SAMPLE_RATE / 1000} kHz, ${WINDOW_MS.toFixed(1)} ms): ${((perFrameMs / WINDOW_MS) * 100).toFixed(3)} %`,
);
