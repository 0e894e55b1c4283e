import { AbortSlot } from "../api/abort-slot";

/** The manual send in flight, if any. */
export const manualSendSlot = new AbortSlot();

/** Aborts the manual send in flight, if any (a character change does). */
export function abortManualSend(): void {
  manualSendSlot.abort();
}
