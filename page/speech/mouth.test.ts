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
  // A core model as the display layer has it: unknown ids get indices past its own parameters.
  function modelWith(parameters: readonly string[]) {
    const writes: [string, number][] = [];
    const coreModel = {
      setParameterValueById: (id: string, value: number) => writes.push([id, value]),
      getParameterIndex: (id: string) => (parameters.includes(id) ? parameters.indexOf(id) : parameters.length + 1),
      getParameterCount: () => parameters.length,
    };
    return { model: { internalModel: { coreModel } }, writes };
  }

  const STANDARD_VOWELS = ["ParamMouthA", "ParamMouthI", "ParamMouthU", "ParamMouthE", "ParamMouthO"];
  const VOWELS = ["ParamA", "ParamI", "ParamU", "ParamE", "ParamO"];
  const MODELS = {
    everything: [...STANDARD_VOWELS, "ParamMouthOpenY", "ParamMouthForm", ...VOWELS, "PARAM_MOUTH_OPEN_Y", "PARAM_MOUTH_FORM"],
    // One opening and one form parameter, as haru, mao and kaede are shipped.
    openAndForm: ["ParamMouthOpenY", "ParamMouthForm"],
    openVowelOnly: ["ParamA", "ParamMouthForm"],
  };
  const STANDARD_RESET: [string, number][] = STANDARD_VOWELS.map((id) => [id, 0]);
  const VOWEL_RESET: [string, number][] = VOWELS.map((id) => [id, 0]);

  it.each<[MouthDialect, keyof typeof MODELS, MouthShape, [string, number][]]>([
    ["standard", "everything", "a", [...STANDARD_RESET, ["ParamMouthA", 1], ["ParamMouthOpenY", 0.9], ["ParamMouthForm", 0]]],
    ["standard", "everything", "u", [...STANDARD_RESET, ["ParamMouthU", 1], ["ParamMouthOpenY", 0.55], ["ParamMouthForm", -0.2]]],
    ["standard", "everything", "o", [...STANDARD_RESET, ["ParamMouthO", 1], ["ParamMouthOpenY", 0.8], ["ParamMouthForm", 0.3]]],
    // ParamMouthForm keeps its last value.
    ["standard", "everything", "closed", [...STANDARD_RESET, ["ParamMouthOpenY", 0]]],
    ["standard", "openAndForm", "u", [["ParamMouthOpenY", 0.55], ["ParamMouthForm", -0.2]]],
    ["vowel", "everything", "a", [...VOWEL_RESET, ["ParamA", 1]]],
    ["vowel", "everything", "u", [...VOWEL_RESET, ["ParamU", 1]]],
    ["vowel", "everything", "o", [...VOWEL_RESET, ["ParamO", 1]]],
    ["vowel", "everything", "closed", VOWEL_RESET],
    // The vowels the model lacks open its one vowel as far as the other dialects open the mouth.
    ["vowel", "openVowelOnly", "a", [["ParamA", 0], ["ParamA", 1]]],
    ["vowel", "openVowelOnly", "u", [["ParamA", 0], ["ParamA", 0.55]]],
    ["vowel", "openVowelOnly", "o", [["ParamA", 0], ["ParamA", 0.8]]],
    ["vowel", "openVowelOnly", "closed", [["ParamA", 0]]],
    ["legacy", "everything", "a", [["PARAM_MOUTH_OPEN_Y", 0.9], ["PARAM_MOUTH_FORM", 0]]],
    ["legacy", "everything", "u", [["PARAM_MOUTH_OPEN_Y", 0.55], ["PARAM_MOUTH_FORM", -0.2]]],
    ["legacy", "everything", "o", [["PARAM_MOUTH_OPEN_Y", 0.8], ["PARAM_MOUTH_FORM", 0.3]]],
    ["legacy", "everything", "closed", [["PARAM_MOUTH_OPEN_Y", 0]]],
  ])("%s dialect on a model with %s, shape %s", (dialect, parameters, shape, expected) => {
    const { model, writes } = modelWith(MODELS[parameters]);
    applyMouth(model, shape, dialect);
    expect(writes).toEqual(expected);
  });

  it("leaves a model without a parameter setter alone", () => {
    for (const model of [undefined, null, {}, { internalModel: {} }, { internalModel: { coreModel: {} } }]) {
      expect(() => applyMouth(model, "a", "standard")).not.toThrow();
    }
  });
});
