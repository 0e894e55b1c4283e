import type { VoiceCallbacks } from "./engine";
import { encodeWav } from "./wav";

export const FRAME_SAMPLES = 2048;
/** 800 ms of pre-roll at 16 kHz, in whole frames, rounded up. */
export const PRE_ROLL_FRAMES = 7;
const INITIAL_FLOOR = 0.005;
const START_MIN = 0.012;
const START_OVER_FLOOR = 2.5;
const SPEECH_MIN = 0.008;
const SPEECH_OVER_FLOOR = 1.8;
/** Non-speech frames in a row that end an utterance (768 ms). */
export const END_QUIET_FRAMES = 6;
/** Speech frames, the starting one counted, that make an utterance real. */
export const ENOUGH_SPEECH_FRAMES = 3;
/** 30 s at 16 kHz, in whole frames, rounded up; the pre-roll counts. */
export const MAX_UTTERANCE_FRAMES = 235;

export function rms(frame: Float32Array): number {
  let sum = 0;
  for (const sample of frame) sum += sample * sample;
  return Math.sqrt(sum / frame.length);
}

/**
 * Cuts utterances out of a run of frames by their RMS level against an
 * adaptive noise floor. The floor follows the signal between utterances
 * only, the current frame included before it is compared.
 */
export class EnergyDetector {
  private floor = INITIAL_FLOOR;
  private inSpeech = false;
  private speechFrames = 0;
  private quietFrames = 0;
  private ring: Float32Array[] = [];
  private utterance: Float32Array[] = [];

  constructor(
    private readonly callbacks: VoiceCallbacks,
    private readonly sampleRate: number,
  ) {}

  get noiseFloor(): number {
    return this.floor;
  }

  push(frame: Float32Array): void {
    const level = rms(frame);
    this.callbacks.onLevel(level, 0);
    if (!this.inSpeech) {
      this.listen(frame, level);
      return;
    }
    this.utterance.push(frame);
    this.callbacks.onSpeechAudio(frame);
    if (level >= Math.max(SPEECH_MIN, SPEECH_OVER_FLOOR * this.floor)) {
      this.speechFrames += 1;
      this.quietFrames = 0;
      if (this.speechFrames === ENOUGH_SPEECH_FRAMES) this.callbacks.onSpeechRealStart();
    } else {
      this.quietFrames += 1;
    }
    if (this.quietFrames >= END_QUIET_FRAMES || this.utterance.length >= MAX_UTTERANCE_FRAMES) this.end();
  }

  private listen(frame: Float32Array, level: number): void {
    this.floor = 0.95 * this.floor + 0.05 * level;
    this.ring.push(frame);
    if (this.ring.length > PRE_ROLL_FRAMES) this.ring.shift();
    if (level < Math.max(START_MIN, START_OVER_FLOOR * this.floor)) return;
    this.inSpeech = true;
    this.speechFrames = 1;
    this.quietFrames = 0;
    this.utterance = this.ring;
    this.ring = [];
    this.callbacks.onStateChange("speaking");
    for (const preRoll of this.utterance) this.callbacks.onSpeechAudio(preRoll);
  }

  private end(): void {
    const frames = this.utterance;
    const speechFrames = this.speechFrames;
    this.utterance = [];
    this.ring = [];
    this.inSpeech = false;
    this.speechFrames = 0;
    this.quietFrames = 0;
    this.callbacks.onStateChange("listening");
    if (speechFrames < ENOUGH_SPEECH_FRAMES) this.callbacks.onSegmentAborted();
    else this.callbacks.onSegment(encodeWav(frames, this.sampleRate));
  }
}
