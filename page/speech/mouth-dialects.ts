// How each family of Live2D models names its mouth parameters. A dialect
// first zeroes its reset list, then writes the values of the shape.
import type { MouthDialect } from "../characters/roster";
import type { MouthShape } from "./visemes";

export interface MouthParameters {
  reset: readonly string[];
  shapes: Record<MouthShape, Readonly<Record<string, number>>>;
}

export const mouthDialects: Record<MouthDialect, MouthParameters> = {
  standard: {
    reset: ["ParamMouthA", "ParamMouthI", "ParamMouthU", "ParamMouthE", "ParamMouthO"],
    shapes: {
      a: { ParamMouthA: 1, ParamMouthOpenY: 0.9, ParamMouthForm: 0 },
      u: { ParamMouthU: 1, ParamMouthOpenY: 0.55, ParamMouthForm: -0.2 },
      o: { ParamMouthO: 1, ParamMouthOpenY: 0.8, ParamMouthForm: 0.3 },
      closed: { ParamMouthOpenY: 0 },
    },
  },
  vowel: {
    reset: ["ParamA", "ParamI", "ParamU", "ParamE", "ParamO"],
    shapes: { a: { ParamA: 1 }, u: { ParamU: 1 }, o: { ParamO: 1 }, closed: {} },
  },
  legacy: {
    reset: [],
    shapes: {
      a: { PARAM_MOUTH_OPEN_Y: 0.9, PARAM_MOUTH_FORM: 0 },
      u: { PARAM_MOUTH_OPEN_Y: 0.55, PARAM_MOUTH_FORM: -0.2 },
      o: { PARAM_MOUTH_OPEN_Y: 0.8, PARAM_MOUTH_FORM: 0.3 },
      closed: { PARAM_MOUTH_OPEN_Y: 0 },
    },
  },
};
