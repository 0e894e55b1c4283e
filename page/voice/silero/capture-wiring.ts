import type { VoiceCallbacks } from "../engine";
import { encodeWav } from "../wav";
import { TARGET_RATE } from "./downsampler";
import type { FrameProcessorEvents } from "./frame-processor";

/** 800 ms of 32 ms frames, taken upwards. */
export const PRE_ROLL_FRAMES = 25;
export const MAX_UTTERANCE_MS = 30_000;

export interface CapTimer {
  set(run: () => void, ms: number): void;
  clear(): void;
}

/**
 * Ties the frame processor's events to the engine contract: frames before an
 * utterance wait in a pre-roll ring that is streamed first when one starts;
 * an utterance that lasts 30 s is cut by pausing and resuming capture.
 */
export class CaptureWiring {
  stopped = false;
  private streaming = false;
  private ring: Float32Array[] = [];

  constructor(
    private readonly callbacks: VoiceCallbacks,
    private readonly capTimer: CapTimer,
    /** Pauses capture (ending the utterance) and resumes it. */
    private readonly restart: () => Promise<void>,
  ) {}

  readonly events: FrameProcessorEvents = {
    onFrame: (frame, probability, level) => {
      if (this.streaming) {
        this.callbacks.onSpeechAudio(frame);
      } else {
        this.ring.push(frame);
        if (this.ring.length > PRE_ROLL_FRAMES) this.ring.shift();
      }
      this.callbacks.onLevel(level, probability);
    },
    onSpeechStart: () => {
      this.callbacks.onStateChange("speaking");
      if (!this.streaming) {
        for (const frame of this.ring) this.callbacks.onSpeechAudio(frame);
        this.ring = [];
        this.streaming = true;
      }
      this.capTimer.clear();
      this.capTimer.set(() => this.onCap(), MAX_UTTERANCE_MS);
    },
    onSpeechRealStart: () => this.callbacks.onSpeechRealStart(),
    onMisfire: () => {
      this.capTimer.clear();
      this.streaming = false;
      this.callbacks.onSegmentAborted();
      this.callbacks.onStateChange("listening");
    },
    onSpeechEnd: (frames) => {
      this.capTimer.clear();
      this.streaming = false;
      this.callbacks.onStateChange("listening");
      this.callbacks.onSegment(encodeWav(frames, TARGET_RATE));
    },
  };

  stop(): void {
    this.stopped = true;
    this.capTimer.clear();
  }

  private onCap(): void {
    if (this.stopped) return;
    void this.restart();
  }
}
