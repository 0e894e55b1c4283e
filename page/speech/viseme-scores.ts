// Scoring of the visemes from the recent frames with sound, and the choice
// of the winner with a hold that keeps the mouth from flickering.
import type { FrameFeatures } from "./spectrum-features";
import { VISEMES, type Viseme } from "./visemes";

export type VisemeScores = Record<Viseme, number>;

const PLOSIVES = ["PP", "DD", "kk", "nn"] as const;
/** Below this volume a frame counts as silence. */
export const SILENT_VOLUME = 0.2;

function mean(values: number[]): number {
  return values.reduce((a, b) => a + b, 0) / values.length;
}

/** Scores of all fifteen visemes for `history` (oldest first, at least one entry). */
export function scoreVisemes(history: readonly FrameFeatures[]): VisemeScores {
  const scores = Object.fromEntries(VISEMES.map((v) => [v, 0])) as VisemeScores;
  const latest = history[history.length - 1];
  const avgVolume = mean(history.map((f) => f.volume));
  const avgCentroid = mean(history.map((f) => f.centroid));
  const avgBand = (band: number) => mean(history.map((f) => f.bands[band]));
  const dV = latest.volume - avgVolume;
  const dC = latest.centroid - avgCentroid;
  const centroid = latest.centroid;

  if (avgVolume < SILENT_VOLUME && latest.volume < SILENT_VOLUME) scores.sil = 1;

  for (const plosive of PLOSIVES) {
    if (dV < 0.01) scores[plosive] -= 0.5;
    if (avgVolume < SILENT_VOLUME) scores[plosive] += 0.2;
    if (dC > 1000) scores[plosive] += 0.2;
  }

  if (centroid > 1000 && centroid < 8000) {
    if (centroid > 7000) scores.DD += 0.6;
    else if (centroid > 5000) scores.kk += 0.6;
    else if (centroid > 4000) {
      scores.PP += 1;
      if (latest.bands[6] > 0.25) scores.DD += 1.4;
    } else scores.nn += 0.6;
  }

  if (dC > 1000 && centroid > 6000 && avgCentroid > 5000 && latest.bands[6] > 0.4 && avgBand(6) > 0.3) scores.FF = 0.7;

  if (avgVolume > 0.1 && avgCentroid < 6000 && centroid < 6000) {
    const [b0, b1, b2, b3, b4] = [0, 1, 2, 3, 4].map(avgBand);
    const s = Math.abs(b0 - b1);
    const c = Math.max(Math.abs(b1 - b2), Math.abs(b1 - b3), Math.abs(b2 - b3));
    if (b2 > 0.1 || b3 > 0.1) {
      if (b3 > b2) scores.aa = 0.8 + (b2 > b1 ? 0.2 : 0);
      if (b2 > b1 && b2 > b3) scores.I = 0.7;
      if (s < 0.25) scores.U = 0.7;
      if (c < 0.25) scores.O = 0.9;
      if (b1 > b2 && b2 > b3) scores.E = 1;
      if (b2 < 0.2 && b3 > 0.3) scores.I = 0.7;
      if (b2 > 0.25 && b4 > 0.25) scores.O = 0.7;
      if (b2 < 0.15 && b4 < 0.15) scores.U = 0.7;
    }
  }
  return scores;
}

/** Weight of the current viseme after it has been current for `heldMs`. */
export function holdFactor(heldMs: number): number {
  return heldMs <= 100 ? 1.3 : Math.max(0.5, 1 - (heldMs - 100) / 1000);
}

/** The winner after weighting `current` by its hold; ties go to the earlier viseme. */
export function pickViseme(scores: VisemeScores, current: Viseme, heldMs: number): Viseme {
  const weighted = { ...scores, [current]: scores[current] * holdFactor(heldMs) };
  let best: Viseme = VISEMES[0];
  for (const viseme of VISEMES) if (weighted[viseme] > weighted[best]) best = viseme;
  return best;
}
