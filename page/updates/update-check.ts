import { create } from "zustand";
import { checkUpdate, type Update } from "./updater";

const CHECK_TIMEOUT_MS = 15_000;

interface UpdateCheckState {
  /** Set at the first check of this page load; a reload starts over. */
  checked: boolean;
}

export const useUpdateCheckStore = create<UpdateCheckState>()(() => ({ checked: false }));

// The offered update, or null; only the first call of a page load asks the host.
export async function checkForUpdateOnce(): Promise<Update | null> {
  if (useUpdateCheckStore.getState().checked) return null;
  useUpdateCheckStore.setState({ checked: true });
  return checkUpdate({ timeout: CHECK_TIMEOUT_MS });
}
