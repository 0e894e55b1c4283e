import { describe, expect, it, vi } from "vitest";
import { createLipSync } from "./lip-sync";
import type { ReplyOutput } from "./reply-output";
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

// An output whose analyser shows whatever spectrum the test sets.
let shown: Uint8Array;
function fakeOutput() {
  const context = {
    sampleRate: RATE,
    currentTime: 0,
    baseLatency: 0,
    outputLatency: 0,
    resume: vi.fn(async () => undefined),
    suspend: vi.fn(async () => undefined),
  };
  const analyser = {
    frequencyBinCount: 1024,
    fftSize: 4,
    getByteFrequencyData: (into: Uint8Array) => into.set(shown),
    getFloatTimeDomainData: (into: Float32Array) => into.set([0.5, -0.5, 0.5, -0.5]),
  };
  const output = { player: document.createElement("audio"), context, analyser, gain: { gain: { value: 1 } } };
  return output as typeof output & ReplyOutput;
}

function speaking() {
  const output = fakeOutput();
  const lipSync = createLipSync(output, 1);
  const frame = (spectrum: Uint8Array) => {
    shown = spectrum;
    return lipSync.processFrame();
  };
  frame(VOWEL);
  expect(frame(OTHER_VOWEL)).not.toBe("closed");
  return { lipSync, frame, output };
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

describe("lip sync on the shared output", () => {
  it("wakes the output with the reply's volume clamped to 0..1, and lets it rest once stopped", () => {
    const { lipSync, output } = speaking();
    expect(output.context.resume).toHaveBeenCalledOnce();
    const louder = createLipSync(output, 1.7);
    expect(output.gain.gain.value).toBe(1);
    louder.setGain(-2);
    expect(output.gain.gain.value).toBe(0);
    lipSync.stop();
    lipSync.stop();
    expect(output.context.suspend).toHaveBeenCalledOnce();
    expect(lipSync.processFrame()).toBe("closed");
  });

  it("reads the level heard, volume applied, and silence once stopped", () => {
    const { lipSync } = speaking();
    lipSync.setGain(0.4);
    expect(lipSync.playedLevel()).toBeCloseTo(0.2);
    lipSync.stop();
    expect(lipSync.playedLevel()).toBe(0);
  });

  it("times what is still to be heard from this reply's own start on the output", () => {
    const output = fakeOutput();
    Object.defineProperty(output.player, "duration", { value: 3 });
    const earlier = createLipSync(output, 1);
    earlier.stop();
    output.context.currentTime = 10;
    const lipSync = createLipSync(output, 1);
    output.player.dispatchEvent(new Event("play"));
    output.context.currentTime = 12;
    expect(lipSync.pendingMs()).toBe(1000);
  });
});
