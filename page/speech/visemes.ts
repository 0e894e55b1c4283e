// The fifteen visemes the analyser tells apart. The order is the tie-break
// order: on equal scores the earlier one wins.
export const VISEMES = ["sil", "PP", "FF", "TH", "DD", "kk", "CH", "SS", "nn", "RR", "aa", "E", "I", "O", "U"] as const;

export type Viseme = (typeof VISEMES)[number];

// The avatar has no i or e mouth: those visemes fold into u.
export type MouthShape = "closed" | "a" | "o" | "u";

const MOUTH_OF: Record<Viseme, MouthShape> = {
  sil: "closed",
  aa: "a",
  PP: "a",
  O: "o",
  kk: "o",
  U: "u",
  E: "u",
  I: "u",
  CH: "u",
  SS: "u",
  DD: "u",
  nn: "u",
  TH: "u",
  FF: "u",
  RR: "u",
};

export function visemeToMouth(viseme: Viseme): MouthShape {
  return MOUTH_OF[viseme];
}
