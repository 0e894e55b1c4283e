export const WELCOME_SEEN_KEY = "nelochat.welcomeSeen";

/** How long after an account's creation it is greeted. */
export const WELCOME_PERIOD_MS = 30 * 60 * 1000;

/** Whether the stored mark says the dialog was dismissed on this machine: only "1" does. */
export function isWelcomeSeenMark(stored: string | null): boolean {
  return stored === "1";
}

/**
 * Whether the welcome dialog shows: never once dismissed on this machine,
 * otherwise while the account is younger than the welcome period. A creation
 * time in the future counts as young; a missing or unreadable one does not.
 */
export function shouldWelcome(seen: boolean, createdAt: string | null | undefined, now: number): boolean {
  if (seen) return false;
  if (!createdAt) return false;
  const created = Date.parse(createdAt);
  if (Number.isNaN(created)) return false;
  return now - created < WELCOME_PERIOD_MS;
}
