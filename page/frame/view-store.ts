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
