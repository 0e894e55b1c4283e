import { create } from "zustand";
import type { CaptureState } from "./engine";

export interface VoiceState {
  /** What the running engine reports. */
  captureState: CaptureState;
  /** Ended utterances whose transcription still runs; never below 0. */
  transcribingCount: number;
  /** The last start of capture failed. */
  failed: boolean;
  /** RMS of a recent microphone frame, at most every 100 ms; 0 after capture stops. */
  level: number;
}

export const useVoiceStore = create<VoiceState>()(() => ({
  captureState: "listening",
  transcribingCount: 0,
  failed: false,
  level: 0,
}));

/** Counts an utterance into or out of transcription; the count never goes below 0. */
export function changeTranscribingCount(delta: 1 | -1): void {
  useVoiceStore.setState(({ transcribingCount }) => ({ transcribingCount: Math.max(0, transcribingCount + delta) }));
}

export const selectVoiceLevel = (state: VoiceState) => state.level;
