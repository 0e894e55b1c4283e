import { checkUpdate, type Update } from "./updater";

const CHECK_TIMEOUT_MS = 15_000;

// Set at the first check of this page load; a reload starts over.
let checked = false;

// The offered update, or null; only the first call of a page load asks the host.
export async function checkForUpdateOnce(): Promise<Update | null> {
  if (checked) return null;
  checked = true;
  return checkUpdate({ timeout: CHECK_TIMEOUT_MS });
}
