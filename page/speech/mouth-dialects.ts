// How each family of Live2D models names its mouth parameters. A dialect
// first zeroes its reset list, then writes the values of the shape.
import type { MouthDialect } from "../characters/roster";
import type { MouthShape } from "./visemes";

export interface MouthParameters {
  reset: readonly string[];
  shapes: Record<MouthShape, Readonly<Record<string, number>>>;
  /**
   * For models with fewer parameters than the dialect names: a shape whose
   * own parameters the model lacks opens the mouth this far on `parameter`.
   */
  standIn?: { parameter: string; openings: Partial<Record<MouthShape, number>> };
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
    // A model whose only mouth vowel is the open "a" shows the others by how far it opens.
    standIn: { parameter: "ParamA", openings: { u: 0.55, o: 0.8 } },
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
