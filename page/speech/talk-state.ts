import { create } from "zustand";
import type { MouthShape } from "./visemes";

export interface TalkState {
  /** Playbacks started and not yet ended; never below 0. */
  talkingCount: number;
  mouth: MouthShape;
  incTalking(): void;
  decTalking(): void;
  /** Notifies subscribers on every call, also with an unchanged shape. */
  setMouth(mouth: MouthShape): void;
}

// One for the page; lives as long as the page.
export const useTalkState = create<TalkState>()((set) => ({
  talkingCount: 0,
  mouth: "closed",
  incTalking: () => set((state) => ({ talkingCount: state.talkingCount + 1 })),
  // An end without a start (a reply that failed before playing) stays at 0.
  decTalking: () =>
    set((state) => {
      const talkingCount = Math.max(0, state.talkingCount - 1);
      return talkingCount === 0 ? { talkingCount, mouth: "closed" } : { talkingCount };
    }),
  setMouth: (mouth) => set({ mouth }),
}));
