// The audio graph of one playback: player → analyser → gain → speakers. The
// analyser sits before the gain, so a muted reply still moves the mouth.
import { FFT_SIZE } from "./spectrum-features";
import { VisemeAnalyzer } from "./viseme-analyzer";
import { SILENT_VOLUME } from "./viseme-scores";
import { visemeToMouth, type MouthShape } from "./visemes";
import { clampVolume } from "./volume";

export interface LipSync {
  /** The mouth shape for the sound playing now; closed once stopped. */
  processFrame(): MouthShape;
  setGain(value: number): void;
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
  /** Closes the audio graph; later calls do nothing. */
  stop(): void;
}

export function createLipSync(player: HTMLMediaElement, initialVolume: number): LipSync {
  const audioContext = new AudioContext();
  const analyser = audioContext.createAnalyser();
  analyser.fftSize = FFT_SIZE;
  const dataArray = new Uint8Array(analyser.frequencyBinCount);
  const analyzer = new VisemeAnalyzer(audioContext.sampleRate);
  const gain = audioContext.createGain();

  audioContext.resume().catch(() => undefined);
  analyzer.reset(performance.now());
  if (player.src) audioContext.createMediaElementSource(player).connect(analyser);
  else console.warn("An audio source must be set before connecting");
  analyser.connect(gain);
  gain.connect(audioContext.destination);
  gain.gain.value = clampVolume(initialVolume);

  let startedAt: number | undefined;
  player.addEventListener("play", () => (startedAt ??= audioContext.currentTime), { once: true });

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
      audioContext.close().catch(() => undefined);
    },
  };
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
  return true;
}
