export type CaptureState = "listening" | "speaking";

/** What an engine reports while it runs. Frames are mono, 16 kHz, samples in -1..1. */
export interface VoiceCallbacks {
  /** `speaking` when an utterance starts; `listening` once started and whenever an utterance ends or is discarded. */
  onStateChange(state: CaptureState): void;
  /** Every frame: its RMS and the speech probability (0 from engines without one). */
  onLevel(rms: number, probability: number): void;
  /** The pre-roll frames oldest first when an utterance starts, then every further frame of it. */
  onSpeechAudio(frame: Float32Array): void;
  /** At most once per utterance, once it has shown enough speech to count as real. */
  onSpeechRealStart(): void;
  /** The utterance ended without enough speech. */
  onSegmentAborted(): void;
  /** The utterance ended with enough speech: all of it as one WAV file. */
  onSegment(wav: Blob): void;
}

export type StopCapture = () => void;

/** A stop for a start that was called off before it opened anything. */
export const nothingToStop: StopCapture = () => {};

/**
 * Opens the microphone and yields the stop operation; rejects with the error
 * that prevented the start. Once `signal` aborts, a start still under way
 * opens nothing more; what it opened already goes with the stop it yields.
 */
export type StartEngine = (callbacks: VoiceCallbacks, signal?: AbortSignal) => Promise<StopCapture>;
