import { create } from "zustand";

export type View = "home" | "settings";

interface ViewState {
  current: View;
  go(view: View): void;
}

// Not persisted and never reset: lives exactly as long as the page.
export const useViewStore = create<ViewState>()((set) => ({
  current: "home",
  go: (view) => set({ current: view }),
}));

export const selectCurrentView = (state: ViewState) => state.current;
export const selectGo = (state: ViewState) => state.go;
export const showSettings = () => useViewStore.getState().go("settings");
