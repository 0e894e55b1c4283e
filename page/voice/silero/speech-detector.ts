import type { FrameProcessor } from "./frame-processor";
import type { SpeechModel } from "./speech-model";

/**
 * The model and the frame processor together: frames are evaluated one after
 * another in arrival order, because each frame's model state feeds the next.
 */
export class SpeechDetector {
  private queue: Promise<void> = Promise.resolve();
  // Bumped by a pause so that a run still in flight does not act after the reset.
  private generation = 0;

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
    try {
      probability = await this.model.probability(frame);
    } catch (error) {
      console.warn("[voice] speech model failed on a frame", error);
      return;
    }
    if (generation === this.generation) this.processor.process(frame, probability);
  }
}
