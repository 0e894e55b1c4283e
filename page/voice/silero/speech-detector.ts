import type { FrameProcessor } from "./frame-processor";
import type { FrameSink } from "./microphone-path";
import type { SpeechModel } from "./speech-model";

/** Model runs per timing line: about 16 s of audio. */
const TIMING_EVERY_FRAMES = 500;
/** Frames waiting for the model at most (256 ms); later ones skip it until it catches up. */
export const MAX_WAITING_FRAMES = 8;

/**
 * The model and the frame processor together. Each frame goes to the model as
 * it arrives, without waiting for the answer to the one before (a model on
 * another thread would otherwise idle for two thread switches per frame);
 * the model evaluates in that order, as each frame's state feeds the next, and
 * the answers are processed in that order. A model that falls behind skips
 * frames instead of piling them up: a skipped frame takes the probability of
 * the frame before it, so that its audio still reaches the utterance.
 */
export class SpeechDetector implements FrameSink {
  private queue: Promise<void> = Promise.resolve();
  private waiting = 0;
  // Bumped by a pause so that a run still in flight does not act after the reset.
  private generation = 0;
  private timedFrames = 0;
  private timedMs = 0;
  private skippedFrames = 0;
  // The model's answer for the last frame it evaluated; frames that skip it take this one.
  private lastProbability = 0;

  constructor(
    private readonly model: SpeechModel,
    private readonly processor: FrameProcessor,
  ) {}

  get busy(): boolean {
    return this.waiting > 0;
  }

  push(frame: Float32Array): void {
    const generation = this.generation;
    if (this.waiting >= MAX_WAITING_FRAMES) {
      this.skipped(1);
      this.queue = this.queue.then(() => this.process(frame, this.lastProbability, generation));
      return;
    }
    this.waiting += 1;
    const startedAt = performance.now();
    const run = this.model.probability(frame);
    // Awaited in its turn; this keeps a failure before then from counting as unhandled.
    run.catch(() => undefined);
    this.queue = this.queue.then(() => this.take(run, frame, generation, startedAt)).finally(() => (this.waiting -= 1));
  }

  skipped(frames: number): void {
    this.skippedFrames += frames;
  }

  /** Stops detecting: an utterance in progress ends at once; the detector starts afresh when resumed. */
  pause(): void {
    this.generation += 1;
    this.processor.active = false;
    this.processor.endUtterance();
    this.processor.reset();
    this.model.resetState();
    this.lastProbability = 0;
  }

  resume(): void {
    this.processor.active = true;
  }

  private async take(run: Promise<number>, frame: Float32Array, generation: number, startedAt: number): Promise<void> {
    let probability: number;
    try {
      probability = await run;
    } catch (error) {
      console.warn("[voice] speech model failed on a frame", error);
      return;
    }
    // A model on another thread times its own run: the wait for this thread is not the model's.
    this.noteRunTime(this.model.lastRunMs ?? performance.now() - startedAt);
    if (generation === this.generation) this.lastProbability = probability;
    this.process(frame, probability, generation);
  }

  private process(frame: Float32Array, probability: number, generation: number): void {
    if (generation === this.generation && this.processor.active) this.processor.process(frame, probability);
  }

  private noteRunTime(ms: number): void {
    this.timedMs += ms;
    this.timedFrames += 1;
    if (this.timedFrames < TIMING_EVERY_FRAMES) return;
    const perFrame = (this.timedMs / this.timedFrames).toFixed(3);
    console.info(`[timing] vad.model.run ${perFrame}ms per frame over ${this.timedFrames} frames, ${this.skippedFrames} skipped`);
    this.timedFrames = 0;
    this.timedMs = 0;
    this.skippedFrames = 0;
  }
}
