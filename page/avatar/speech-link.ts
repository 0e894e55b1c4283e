// The avatar's link to speech playback: the talk state's mouth and applyMouth.
// Stand-in until page/speech is on main: the mouth stays closed.
export type MouthShape = "closed" | "a" | "o" | "u";
export type MouthDialectName = "standard" | "vowel" | "legacy";

export const talkMouth = {
  current: (): MouthShape => "closed",
  subscribe: (listener: (mouth: MouthShape) => void): void => void listener,
  apply: (live2d: unknown, mouth: MouthShape, dialect: MouthDialectName): void => void [live2d, mouth, dialect],
};
