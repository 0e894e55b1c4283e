import type { FrameProcessor } from "./frame-processor";
import type { SpeechModel } from "./speech-model";

/** Model runs per timing line: about 16 s of audio. */
const TIMING_EVERY_FRAMES = 500;

/**
 * The model and the frame processor together: frames are evaluated one after
 * another in arrival order, because each frame's model state feeds the next.
 */
export class SpeechDetector {
  private queue: Promise<void> = Promise.resolve();
  // Bumped by a pause so that a run still in flight does not act after the reset.
  private generation = 0;
  private timedFrames = 0;
  private timedMs = 0;

  constructor(
    private readonly model: SpeechModel,
    private readonly processor: FrameProcessor,
  ) {}

  push(frame: Float32Array): void {
    const generation = this.generation;
    this.queue = this.queue.then(() => this.evaluate(frame, generation));
  }

  /** Stops detecting: an utterance in progress ends at once; the detector starts afresh when resumed. */
  pause(): void {
    this.generation += 1;
    this.processor.active = false;
    this.processor.endUtterance();
    this.processor.reset();
    this.model.resetState();
  }

  resume(): void {
    this.processor.active = true;
  }

  private async evaluate(frame: Float32Array, generation: number): Promise<void> {
    if (generation !== this.generation || !this.processor.active) return;
    let probability: number;
    const startedAt = performance.now();
    try {
      probability = await this.model.probability(frame);
    } catch (error) {
      console.warn("[voice] speech model failed on a frame", error);
      return;
    }
    this.noteRunTime(performance.now() - startedAt);
    if (generation === this.generation) this.processor.process(frame, probability);
  }

  private noteRunTime(ms: number): void {
    this.timedMs += ms;
    this.timedFrames += 1;
    if (this.timedFrames < TIMING_EVERY_FRAMES) return;
    console.info(`[timing] vad.model.run ${(this.timedMs / this.timedFrames).toFixed(3)}ms per frame over ${this.timedFrames} frames`);
    this.timedFrames = 0;
    this.timedMs = 0;
  }
}
