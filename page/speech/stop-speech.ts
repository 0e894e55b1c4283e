import { AbortSlot } from "../api/abort-slot";

/** The reply being spoken, if any: its playback ends when this handle aborts. */
export const speechPlaybackSlot = new AbortSlot();

/** Stops the reply being spoken, if any. */
export function stopSpeech(): void {
  speechPlaybackSlot.abort();
}
