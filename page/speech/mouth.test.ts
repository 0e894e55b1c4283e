import { describe, expect, it } from "vitest";
import { applyMouth } from "./apply-mouth";
import type { MouthDialect } from "../characters/roster";
import { VISEMES, visemeToMouth, type MouthShape } from "./visemes";

const OPEN_SHAPES: MouthShape[] = ["a", "o", "u"];
const SHAPES: MouthShape[] = ["closed", ...OPEN_SHAPES];

describe("visemeToMouth", () => {
  it("closes the mouth for silence only", () => {
    expect(VISEMES.filter((viseme) => visemeToMouth(viseme) === "closed")).toEqual(["sil"]);
  });

  it("gives the three spoken vowels the avatar has their own shapes", () => {
    expect([visemeToMouth("aa"), visemeToMouth("O"), visemeToMouth("U")]).toEqual(["a", "o", "u"]);
  });
});

describe("applyMouth", () => {
  // Parameters that set how the lips are formed, not how far the mouth opens.
  const FORM = new Set(["ParamMouthForm", "PARAM_MOUTH_FORM"]);

  // A core model as the display layer has it: every parameter starts at 0,
  // unknown ids get indices past its own parameters.
  function modelWith(parameters: readonly string[], dialect: MouthDialect) {
    const values = new Map(parameters.map((id) => [id, 0]));
    const strangers: string[] = [];
    const coreModel = {
      setParameterValueById: (id: string, value: number) => (values.has(id) ? values.set(id, value) : strangers.push(id)),
      getParameterIndex: (id: string) => (parameters.includes(id) ? parameters.indexOf(id) : parameters.length + 1),
      getParameterCount: () => parameters.length,
    };
    return {
      show: (shape: MouthShape) => applyMouth({ internalModel: { coreModel } }, shape, dialect),
      strangers,
      // How far the mouth is open: the largest value of any opening parameter.
      opening: () => Math.max(0, ...[...values].filter(([id]) => !FORM.has(id)).map(([, value]) => value)),
      openingParameters: () => Object.fromEntries([...values].filter(([id]) => !FORM.has(id))),
      state: () => Object.fromEntries(values),
    };
  }

  const STANDARD_VOWELS = ["ParamMouthA", "ParamMouthI", "ParamMouthU", "ParamMouthE", "ParamMouthO"];
  const VOWELS = ["ParamA", "ParamI", "ParamU", "ParamE", "ParamO"];
  // Each dialect on the models it meets: the full set of its parameters, and
  // models with one opening parameter, as haru, mao and kaede are shipped.
  const MODELS: { name: string; dialect: MouthDialect; parameters: string[]; oneOpening: boolean }[] = [
    { name: "standard, every parameter", dialect: "standard", parameters: [...STANDARD_VOWELS, "ParamMouthOpenY", "ParamMouthForm"], oneOpening: false },
    { name: "standard, opening and form only", dialect: "standard", parameters: ["ParamMouthOpenY", "ParamMouthForm"], oneOpening: true },
    { name: "vowel, every vowel", dialect: "vowel", parameters: [...VOWELS, "ParamMouthForm"], oneOpening: false },
    { name: "vowel, the open vowel only", dialect: "vowel", parameters: ["ParamA", "ParamMouthForm"], oneOpening: true },
    { name: "legacy", dialect: "legacy", parameters: ["PARAM_MOUTH_OPEN_Y", "PARAM_MOUTH_FORM"], oneOpening: true },
  ];
  const fresh = ({ dialect, parameters }: (typeof MODELS)[number]) => modelWith(parameters, dialect);

  describe.each(MODELS)("$name", (model) => {
    it("closes the mouth and opens it for each vowel, writing only the model's own parameters", () => {
      const mouth = fresh(model);
      for (const shape of SHAPES) {
        mouth.show(shape);
        if (shape === "closed") expect(mouth.opening(), shape).toBe(0);
        else expect(mouth.opening(), shape).toBeGreaterThan(0);
      }
      expect(mouth.strangers).toEqual([]);
    });

    it("shows each vowel differently", () => {
      const states = OPEN_SHAPES.map((shape) => {
        const mouth = fresh(model);
        mouth.show(shape);
        return JSON.stringify(mouth.state());
      });
      expect(new Set(states).size).toBe(OPEN_SHAPES.length);
    });

    it("leaves nothing of the shape before open", () => {
      for (const before of SHAPES) {
        for (const after of SHAPES) {
          const mouth = fresh(model);
          mouth.show(before);
          mouth.show(after);
          const alone = fresh(model);
          alone.show(after);
          expect(mouth.openingParameters(), `${before} then ${after}`).toEqual(alone.openingParameters());
        }
      }
    });
  });

  it.each(MODELS.filter((model) => model.oneOpening))("opens widest for a and least for u: $name", (model) => {
    const opening = (shape: MouthShape) => {
      const mouth = fresh(model);
      mouth.show(shape);
      return mouth.opening();
    };
    expect(opening("a")).toBeGreaterThan(opening("o"));
    expect(opening("o")).toBeGreaterThan(opening("u"));
  });

  it("leaves a model without a parameter setter alone", () => {
    for (const model of [undefined, null, {}, { internalModel: {} }, { internalModel: { coreModel: {} } }]) {
      expect(() => applyMouth(model, "a", "standard")).not.toThrow();
    }
  });
});
