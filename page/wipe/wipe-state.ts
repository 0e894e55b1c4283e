import { create } from "zustand";

export interface WipeState {
  isWipe: boolean;
  /** Switches the window first; a refusal leaves `isWipe` as it was. */
  setWipe(enabled: boolean): Promise<void>;
}

// The page's mode follows the window's only through `setWipe`.
export const useWipeState = create<WipeState>()((set) => ({
  isWipe: false,
  setWipe: async (enabled) => {
    const windowBridge = window.neloChatWindow;
    if (windowBridge) {
      try {
        await windowBridge.setWipeMode(enabled);
      } catch (error) {
        console.warn("[wipe] window transform failed", error);
        return;
      }
    }
    set({ isWipe: enabled });
  },
}));

export const setWipe = (enabled: boolean) => useWipeState.getState().setWipe(enabled);
