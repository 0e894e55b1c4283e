import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createLipSync } from "./lip-sync";
import { bandBinRanges, binWidthOf } from "./spectrum-features";

const RATE = 48000;

/** A spectrum whose seven bands sit at the given levels (0..1). */
function spectrum(levels: number[]): Uint8Array {
  const magnitudes = new Uint8Array(1024);
  bandBinRanges(binWidthOf(RATE)).forEach(([from, to], band) => magnitudes.fill(Math.round(levels[band] * 255), from, to));
  return magnitudes;
}

const VOWEL = spectrum([0.6, 0.2, 0.3, 0.9, 0.1, 0.1, 0.05]);
const OTHER_VOWEL = spectrum([0.6, 0.2, 0.3, 0.85, 0.1, 0.1, 0.05]);
const FADED = spectrum([0.1, 0.05, 0.05, 0.1, 0, 0, 0]);
const SILENCE = new Uint8Array(1024);

// An audio graph whose analyser shows whatever spectrum the test sets.
let shown: Uint8Array;
class FakeAudioContext {
  readonly sampleRate = RATE;
  readonly currentTime = 0;
  readonly destination = {};
  resume = async () => undefined;
  close = async () => undefined;
  createAnalyser() {
    return { fftSize: 0, frequencyBinCount: 1024, connect: vi.fn(), getByteFrequencyData: (into: Uint8Array) => into.set(shown) };
  }
  createGain() {
    return { gain: { value: 1 }, connect: vi.fn() };
  }
  createMediaElementSource() {
    return { connect: vi.fn() };
  }
}

beforeEach(() => vi.stubGlobal("AudioContext", FakeAudioContext));
afterEach(() => vi.unstubAllGlobals());

function speaking() {
  const player = document.createElement("audio");
  player.src = "blob:reply";
  const lipSync = createLipSync(player, 1);
  const frame = (spectrum: Uint8Array) => {
    shown = spectrum;
    return lipSync.processFrame();
  };
  frame(VOWEL);
  expect(frame(OTHER_VOWEL)).not.toBe("closed");
  return { lipSync, frame };
}

describe("lip sync over the rest of the sound after the player ended", () => {
  it.each([
    ["falls silent", [SILENCE]],
    ["fades below the silence level", [FADED]],
    ["no longer updates (the analyser holds its last spectrum)", [OTHER_VOWEL]],
  ])("closes the mouth when the analyser %s", (_name, tail) => {
    const { lipSync, frame } = speaking();
    lipSync.inputEnded();
    for (const spectrum of tail) expect(frame(spectrum)).toBe("closed");
  });

  it("keeps moving the mouth while the rest is still audible", () => {
    const { lipSync, frame } = speaking();
    lipSync.inputEnded();
    expect(frame(VOWEL)).not.toBe("closed");
  });

  it("before the player ended, a silent frame keeps the last shape (words have short gaps)", () => {
    const { frame } = speaking();
    expect(frame(SILENCE)).not.toBe("closed");
  });
});
