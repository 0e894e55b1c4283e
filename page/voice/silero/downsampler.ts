export const TARGET_RATE = 16000;
export const FRAME_SAMPLES = 512;
/** The name the audio-thread downsampler registers under. */
export const WORKLET_PROCESSOR_NAME = "vad-downsampler";

/**
 * Collects input at the device's rate and yields 16 kHz frames of 512
 * samples: output sample k is the mean of the waiting input samples numbered
 * in [k·r, (k+1)·r), r = input rate / 16 000. Bounds are worked out on whole
 * numbers so that 44.1 kHz frames do not drift by rounding.
 */
export class Downsampler {
  private readonly boundaries: Int32Array;
  private waiting = new Float32Array(0);

  constructor(inputRate: number) {
    if (!(inputRate >= TARGET_RATE)) throw new Error(`input rate ${inputRate} is below ${TARGET_RATE}`);
    // The first input sample numbered at or above k·r, for k = 0..512.
    this.boundaries = Int32Array.from({ length: FRAME_SAMPLES + 1 }, (_, k) => Math.ceil((k * inputRate) / TARGET_RATE));
  }

  /** Takes one block of input; yields every frame that became complete. */
  push(block: Float32Array): Float32Array[] {
    const joined = this.join(block);
    const frames: Float32Array[] = [];
    const complete = this.completeFrames(joined.length);
    for (let i = 0; i < complete; i++) frames.push(this.frameAt(joined, i * this.samplesPerFrame));
    this.waiting = joined.slice(complete * this.samplesPerFrame);
    return frames;
  }

  /** Takes one block of input without making frames of it; returns how many frames were left out. */
  skip(block: Float32Array): number {
    const joined = this.join(block);
    const complete = this.completeFrames(joined.length);
    this.waiting = joined.slice(complete * this.samplesPerFrame);
    return complete;
  }

  private get samplesPerFrame(): number {
    return this.boundaries[FRAME_SAMPLES];
  }

  private completeFrames(samples: number): number {
    return Math.floor(samples / this.samplesPerFrame);
  }

  private join(block: Float32Array): Float32Array {
    const joined = new Float32Array(this.waiting.length + block.length);
    joined.set(this.waiting);
    joined.set(block, this.waiting.length);
    return joined;
  }

  private frameAt(input: Float32Array, start: number): Float32Array {
    const frame = new Float32Array(FRAME_SAMPLES);
    for (let k = 0; k < FRAME_SAMPLES; k++) {
      const first = start + this.boundaries[k];
      const end = start + this.boundaries[k + 1];
      let sum = 0;
      for (let i = first; i < end; i++) sum += input[i];
      frame[k] = sum / (end - first);
    }
    return frame;
  }
}
