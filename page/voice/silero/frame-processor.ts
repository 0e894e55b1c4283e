import { rms } from "../energy-detector";

export const POSITIVE_THRESHOLD = 0.5;
export const NEGATIVE_THRESHOLD = 0.35;
/** 600 ms of 32 ms frames, taken downwards. */
export const REDEMPTION_FRAMES = 18;
/** 800 ms of 32 ms frames, taken downwards. */
export const PRE_SPEECH_PAD_FRAMES = 25;
/** 250 ms of 32 ms frames, taken downwards. */
export const MIN_SPEECH_FRAMES = 7;

export interface FrameProcessorEvents {
  /** Every processed frame with its speech probability and level (RMS), before any event that frame causes. */
  onFrame(frame: Float32Array, probability: number, level: number): void;
  onSpeechStart(): void;
  /** Once per utterance, on its 7th speech frame or, while the gate holds it back, on the first speech frame after. */
  onSpeechRealStart(): void;
  /** The utterance ended unconfirmed: fewer than 7 speech frames, or held back by the gate to the end. */
  onMisfire(): void;
  /** The confirmed utterance ended: its frames, the pre-speech pad first. */
  onSpeechEnd(frames: Float32Array[]): void;
}

/** Decides how much of a frame's speech probability counts, and when an utterance may be confirmed (the own-voice gate). */
export interface ProbabilityGate {
  admit(frameLevel: number, probability: number, utteranceInProgress: boolean): number;
  confirms(): boolean;
}

/**
 * Turns per-frame speech probabilities into utterances: one starts on a
 * frame at or above 0.5 and ends after 18 frames below 0.35; frames in
 * between neither count as speech nor bring the end closer.
 */
export class FrameProcessor {
  active = false;
  private speaking = false;
  private speechCount = 0;
  private redemptionCount = 0;
  private realStartRaised = false;
  private buffer: Float32Array[] = [];

  constructor(
    private readonly events: FrameProcessorEvents,
    /** Keeps the app's own voice, heard on speakers, from counting as speech. */
    private readonly gate?: ProbabilityGate,
  ) {}

  process(frame: Float32Array, modelProbability: number): void {
    if (!this.active) return;
    const level = rms(frame);
    const probability = this.gate ? this.gate.admit(level, modelProbability, this.speaking) : modelProbability;
    const isSpeech = probability >= POSITIVE_THRESHOLD;
    this.events.onFrame(frame, probability, level);
    this.buffer.push(frame);
    if (isSpeech) {
      this.speechCount += 1;
      this.redemptionCount = 0;
      if (!this.speaking) {
        this.speaking = true;
        this.events.onSpeechStart();
      }
    }
    if (this.speaking && isSpeech && this.speechCount >= MIN_SPEECH_FRAMES && !this.realStartRaised && (this.gate?.confirms() ?? true)) {
      this.realStartRaised = true;
      this.events.onSpeechRealStart();
    }
    if (probability < NEGATIVE_THRESHOLD && this.speaking) {
      this.redemptionCount += 1;
      if (this.redemptionCount >= REDEMPTION_FRAMES) this.endUtterance();
    }
    if (!this.speaking) {
      if (this.buffer.length > PRE_SPEECH_PAD_FRAMES) this.buffer.splice(0, this.buffer.length - PRE_SPEECH_PAD_FRAMES);
      this.speechCount = 0;
    }
  }

  /** Ends an utterance in progress at once (speech end or misfire); nothing when not speaking. */
  endUtterance(): void {
    if (!this.speaking) return;
    const confirmed = this.realStartRaised;
    this.speaking = false;
    this.speechCount = 0;
    this.redemptionCount = 0;
    this.realStartRaised = false;
    const frames = this.buffer;
    this.buffer = [];
    if (confirmed) this.events.onSpeechEnd(frames);
    else this.events.onMisfire();
  }

  /** Back to the start, as after a pause: nothing buffered, not speaking. */
  reset(): void {
    this.speaking = false;
    this.speechCount = 0;
    this.redemptionCount = 0;
    this.realStartRaised = false;
    this.buffer = [];
  }
}
