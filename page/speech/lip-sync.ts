// One reply's share of the reply output: its mouth shapes, volume and the
// time its sound still needs to be heard.
import type { ReplyOutput } from "./reply-output";
import { VisemeAnalyzer } from "./viseme-analyzer";
import { SILENT_VOLUME } from "./viseme-scores";
import { visemeToMouth, type MouthShape } from "./visemes";
import { clampVolume } from "./volume";

export interface LipSync {
  /** The mouth shape for the sound playing now; closed once stopped. */
  processFrame(): MouthShape;
  setGain(value: number): void;
  /** The level (RMS) of the sound leaving the output now, volume applied. */
  playedLevel(): number;
  /**
   * Milliseconds until the player's sound has left the audio graph. The
   * player may end while the rest of its sound still waits in the graph
   * (WebKitGTK reads the file ahead of what is heard): stopping then would
   * cut the reply's last words.
   */
  pendingMs(): number;
  /**
   * The player has ended: what the graph still plays is the rest of the file,
   * down to its silent tail. From now on a frame without fresh, audible sound
   * closes the mouth instead of keeping the last shape.
   */
  inputEnded(): void;
  /** Lets the output's audio graph rest until the next reply; later calls do nothing. */
  stop(): void;
}

export function createLipSync({ player, context: audioContext, analyser, gain }: ReplyOutput, initialVolume: number): LipSync {
  const dataArray = new Uint8Array(analyser.frequencyBinCount);
  const samples = new Float32Array(analyser.fftSize);
  const analyzer = new VisemeAnalyzer(audioContext.sampleRate);

  audioContext.resume().catch(() => undefined);
  analyzer.reset(performance.now());
  gain.gain.value = clampVolume(initialVolume);

  let startedAt: number | undefined;
  // The element outlives this reply: its listener must not.
  const listening = new AbortController();
  player.addEventListener("play", () => (startedAt ??= audioContext.currentTime), { once: true, signal: listening.signal });

  let stopped = false;
  let ended = false;
  // The spectrum of the frame before, to tell an analyser that no longer updates from one that hears sound.
  const previous = new Uint8Array(analyser.frequencyBinCount);
  return {
    processFrame() {
      if (stopped) return "closed";
      analyser.getByteFrequencyData(dataArray);
      const mouth = visemeToMouth(analyzer.analyze(dataArray, performance.now()));
      const fresh = !sameBytes(dataArray, previous);
      previous.set(dataArray);
      if (!ended) return mouth;
      // Silent frames leave the analysis as it was, which would hold the mouth open over the tail.
      const audible = (analyzer.lastFeatures?.volume ?? 0) >= SILENT_VOLUME;
      return fresh && audible ? mouth : "closed";
    },
    inputEnded() {
      ended = true;
    },
    setGain(value) {
      gain.gain.value = clampVolume(value);
    },
    playedLevel() {
      if (stopped) return 0;
      analyser.getFloatTimeDomainData(samples);
      let sum = 0;
      for (const sample of samples) sum += sample * sample;
      return Math.sqrt(sum / samples.length) * gain.gain.value;
    },
    pendingMs() {
      const duration = player.duration;
      if (startedAt === undefined || !Number.isFinite(duration)) return 0;
      const heard = audioContext.currentTime - startedAt;
      const latency = audioContext.baseLatency + (audioContext.outputLatency || 0);
      return Math.round(Math.min(duration, Math.max(0, duration - heard + latency)) * 1000);
    },
    stop() {
      if (stopped) return;
      stopped = true;
      listening.abort();
      // The next reply resumes it; the control messages keep their order.
      audioContext.suspend().catch(() => undefined);
    },
  };
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
  return true;
}
