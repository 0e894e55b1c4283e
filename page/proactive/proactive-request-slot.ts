import { AbortSlot } from "../api/abort-slot";

/** The proactive request in flight, if any; shared by the scheduler and everything that gives way to the user. */
export const proactiveRequestSlot = new AbortSlot();

/** Aborts the proactive request in flight, if any (a manual send, a character change, the user starting to speak). */
export function abortProactiveRequest(): void {
  proactiveRequestSlot.abort();
}
