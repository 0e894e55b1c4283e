// Writes a mouth shape into a Live2D model. Values stay until written again;
// the model's own per-frame motion does not touch these parameters.
import type { MouthDialect } from "../characters/roster";
import { mouthDialects } from "./mouth-dialects";
import type { MouthShape } from "./visemes";

/** The part of a display layer's Live2D model that the mouth needs; absent until the model is loaded. */
interface CoreModel {
  setParameterValueById?: unknown;
  getParameterIndex?: unknown;
  getParameterCount?: unknown;
}

interface ModelWithParameters {
  internalModel?: { coreModel?: CoreModel };
}

/**
 * `model` is the display layer's model object; one without a parameter setter
 * (not loaded yet) is left alone. Parameters the model does not define are not
 * written; where the dialect has a stand-in, a shape the model cannot show by
 * its own parameters opens the mouth instead.
 */
export function applyMouth(model: unknown, shape: MouthShape, dialect: MouthDialect): void {
  const coreModel = (model as ModelWithParameters | null | undefined)?.internalModel?.coreModel;
  const { setParameterValueById: setter, getParameterIndex: indexOf, getParameterCount: count } = coreModel ?? {};
  if (typeof setter !== "function" || typeof indexOf !== "function" || typeof count !== "function") return;
  // Unknown ids get indices past the model's own parameters.
  const defined = (id: string) => (indexOf.call(coreModel, id) as number) < (count.call(coreModel) as number);
  const set = (id: string, value: number) => {
    if (defined(id)) setter.call(coreModel, id, value);
  };
  const { reset, shapes, standIn } = mouthDialects[dialect];
  for (const id of reset) set(id, 0);
  const values = Object.entries(shapes[shape]);
  const opening = standIn?.openings[shape];
  if (standIn && opening !== undefined && !values.every(([id]) => defined(id))) set(standIn.parameter, opening);
  for (const [id, value] of values) set(id, value);
}
