import { fetchSettings, updateSettings } from "../api";
import { authToken } from "../auth/auth-token";
import { userChangesCharacter } from "../turn-taking/turn-taking";
import { useSettingsStore } from "./settings-store";

/**
 * Takes the user's backend-kept settings into the store. A failure is logged
 * and still marks the store loaded, keeping the values it holds; an abort
 * (the main frame went away) does nothing.
 */
export async function loadSettings(signal: AbortSignal): Promise<void> {
  try {
    const settings = await fetchSettings(authToken, signal);
    if (signal.aborted) return;
    useSettingsStore.getState().hydrateSettings(settings);
  } catch (error) {
    if (signal.aborted) return;
    console.warn("[settings] fetch failed", error);
    useSettingsStore.getState().markLoaded();
  }
}

// Shows the change at once and puts back the value that was current when it
// started if the backend refuses it; the answer itself is not read.
async function changeOptimistically<T>(previous: T, write: (value: T) => void, value: T, send: () => Promise<unknown>): Promise<void> {
  write(value);
  try {
    await send();
  } catch (error) {
    console.warn("[settings] update failed", error);
    write(previous);
  }
}

export function changeProactiveEnabled(value: boolean): Promise<void> {
  const { proactiveEnabled, setProactiveEnabled } = useSettingsStore.getState();
  return changeOptimistically(proactiveEnabled, setProactiveEnabled, value, () => updateSettings(authToken, { proactiveEnabled: value }));
}

/** Aborts what was asked of, or is spoken by, the old character first. */
export function changeCharacter(id: string): Promise<void> {
  userChangesCharacter();
  const { characterType, setCharacterType } = useSettingsStore.getState();
  return changeOptimistically(characterType, setCharacterType, id, () => updateSettings(authToken, { characterType: id }));
}
