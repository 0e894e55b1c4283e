import { describe, expect, it } from "vitest";
import { applyMouth } from "./apply-mouth";
import type { MouthDialect } from "../characters/roster";
import { VISEMES, visemeToMouth, type MouthShape } from "./visemes";

describe("visemeToMouth", () => {
  it("folds the fifteen visemes into four shapes", () => {
    const byShape: Record<MouthShape, string[]> = { closed: [], a: [], o: [], u: [] };
    for (const viseme of VISEMES) byShape[visemeToMouth(viseme)].push(viseme);
    expect(byShape).toEqual({
      closed: ["sil"],
      a: ["PP", "aa"],
      o: ["kk", "O"],
      u: ["FF", "TH", "DD", "CH", "SS", "nn", "RR", "E", "I", "U"],
    });
  });
});

describe("applyMouth", () => {
  function modelWriting() {
    const writes: [string, number][] = [];
    const model = { internalModel: { coreModel: { setParameterValueById: (id: string, value: number) => writes.push([id, value]) } } };
    return { model, writes };
  }

  const STANDARD_RESET: [string, number][] = ["ParamMouthA", "ParamMouthI", "ParamMouthU", "ParamMouthE", "ParamMouthO"].map((id) => [id, 0]);
  const VOWEL_RESET: [string, number][] = ["ParamA", "ParamI", "ParamU", "ParamE", "ParamO"].map((id) => [id, 0]);

  it.each<[MouthDialect, MouthShape, [string, number][]]>([
    ["standard", "a", [...STANDARD_RESET, ["ParamMouthA", 1], ["ParamMouthOpenY", 0.9], ["ParamMouthForm", 0]]],
    ["standard", "u", [...STANDARD_RESET, ["ParamMouthU", 1], ["ParamMouthOpenY", 0.55], ["ParamMouthForm", -0.2]]],
    ["standard", "o", [...STANDARD_RESET, ["ParamMouthO", 1], ["ParamMouthOpenY", 0.8], ["ParamMouthForm", 0.3]]],
    // ParamMouthForm keeps its last value.
    ["standard", "closed", [...STANDARD_RESET, ["ParamMouthOpenY", 0]]],
    ["vowel", "a", [...VOWEL_RESET, ["ParamA", 1]]],
    ["vowel", "u", [...VOWEL_RESET, ["ParamU", 1]]],
    ["vowel", "o", [...VOWEL_RESET, ["ParamO", 1]]],
    ["vowel", "closed", VOWEL_RESET],
    ["legacy", "a", [["PARAM_MOUTH_OPEN_Y", 0.9], ["PARAM_MOUTH_FORM", 0]]],
    ["legacy", "u", [["PARAM_MOUTH_OPEN_Y", 0.55], ["PARAM_MOUTH_FORM", -0.2]]],
    ["legacy", "o", [["PARAM_MOUTH_OPEN_Y", 0.8], ["PARAM_MOUTH_FORM", 0.3]]],
    ["legacy", "closed", [["PARAM_MOUTH_OPEN_Y", 0]]],
  ])("%s dialect, shape %s", (dialect, shape, expected) => {
    const { model, writes } = modelWriting();
    applyMouth(model, shape, dialect);
    expect(writes).toEqual(expected);
  });

  it("leaves a model without a parameter setter alone", () => {
    for (const model of [undefined, null, {}, { internalModel: {} }, { internalModel: { coreModel: {} } }]) {
      expect(() => applyMouth(model, "a", "standard")).not.toThrow();
    }
  });
});
