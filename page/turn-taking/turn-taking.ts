// Who may speak: the user always goes first. Each kind of exchange that can
// be under way has its abort slot here, and the user's actions abort them.
import { AbortSlot } from "./abort-slot";

/** The manual send in flight, if any. */
export const manualSendSlot = new AbortSlot();

/** The proactive request in flight, if any. */
export const proactiveRequestSlot = new AbortSlot();

/** The reply being spoken, if any: its playback ends when this handle aborts. */
export const speechPlaybackSlot = new AbortSlot();

/** Stops the reply being spoken, if any. */
export function stopSpeech(): void {
  speechPlaybackSlot.abort();
}

// The companion gives way: what it is saying stops, and what it was about to
// say on its own is dropped.
function giveWayToUser(): void {
  proactiveRequestSlot.abort();
  stopSpeech();
}

/** The user is confirmed to be speaking. A manual send in flight is left alone: it answers what they said before. */
export function userStartsSpeaking(): void {
  giveWayToUser();
}

/** The user sends a message; the send itself takes the place of one in flight. */
export function userSends(): void {
  giveWayToUser();
}

/** The user picks another character: nothing asked of, or spoken by, the old one goes on. */
export function userChangesCharacter(): void {
  manualSendSlot.abort();
  giveWayToUser();
}
