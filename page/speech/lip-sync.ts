// The audio graph of one playback: player → analyser → gain → speakers. The
// analyser sits before the gain, so a muted reply still moves the mouth.
import { FFT_SIZE } from "./spectrum-features";
import { VisemeAnalyzer } from "./viseme-analyzer";
import { visemeToMouth, type MouthShape } from "./visemes";
import { clampVolume } from "./volume";

export interface LipSync {
  /** The mouth shape for the sound playing now; closed once stopped. */
  processFrame(): MouthShape;
  setGain(value: number): void;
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

  let stopped = false;
  return {
    processFrame() {
      if (stopped) return "closed";
      analyser.getByteFrequencyData(dataArray);
      return visemeToMouth(analyzer.analyze(dataArray, performance.now()));
    },
    setGain(value) {
      gain.gain.value = clampVolume(value);
    },
    stop() {
      if (stopped) return;
      stopped = true;
      audioContext.close().catch(() => undefined);
    },
  };
}
