import { create } from "zustand";
import { windowBridge } from "../bridge/host-client";

export interface WipeState {
  isWipe: boolean;
  /**
   * Switches the window first; a refusal leaves `isWipe` as it was. A call
   * made while a switch the same way is under way joins it instead of
   * asking the window again (a double or held Escape leaves once).
   */
  setWipe(enabled: boolean): Promise<void>;
}

// The switch under way, if any, and the way it goes.
let pending: { enabled: boolean; done: Promise<void> } | null = null;

// The page's mode follows the window's only through `setWipe`.
export const useWipeState = create<WipeState>()((set) => {
  const switchWindow = async (enabled: boolean) => {
    const host = windowBridge();
    if (host) {
      try {
        await host.setWipeMode(enabled);
      } catch (error) {
        console.warn("[wipe] window transform failed", error);
        return;
      }
    }
    set({ isWipe: enabled });
  };
  return {
    isWipe: false,
    setWipe: (enabled) => {
      if (pending?.enabled === enabled) return pending.done;
      const current = { enabled, done: switchWindow(enabled) };
      pending = current;
      void current.done.finally(() => {
        if (pending === current) pending = null;
      });
      return current.done;
    },
  };
});

export const setWipe = (enabled: boolean) => useWipeState.getState().setWipe(enabled);

/** The mode last asked of the window: true from the moment entering the panel is asked, before the window answers. */
export const isWipeRequested = (): boolean => pending?.enabled ?? useWipeState.getState().isWipe;

export const selectIsWipe = (state: WipeState) => state.isWipe;
