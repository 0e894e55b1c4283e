// The avatar's link to speech playback: the talk state's mouth and applyMouth.
import type { MouthDialect } from "../characters/roster";
import { applyMouth, useTalkState, type MouthShape } from "../speech";

export type { MouthDialect, MouthShape };

export const talkMouth = {
  current: (): MouthShape => useTalkState.getState().mouth,
  // Every setMouth notifies, also with an unchanged shape.
  subscribe: (listener: (mouth: MouthShape) => void): void => void useTalkState.subscribe((state) => listener(state.mouth)),
  apply: applyMouth,
};
