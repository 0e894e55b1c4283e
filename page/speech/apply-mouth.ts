// Writes a mouth shape into a Live2D model. Values stay until written again;
// the model's own per-frame motion does not touch these parameters.
import type { MouthDialect } from "../characters/roster";
import { mouthDialects } from "./mouth-dialects";
import type { MouthShape } from "./visemes";

/** The part of a display layer's Live2D model that the mouth needs; absent until the model is loaded. */
interface ModelWithParameters {
  internalModel?: { coreModel?: { setParameterValueById?: unknown } };
}

/** `model` is the display layer's model object; one without a parameter setter (not loaded yet) is left alone. */
export function applyMouth(model: unknown, shape: MouthShape, dialect: MouthDialect): void {
  const coreModel = (model as ModelWithParameters | null | undefined)?.internalModel?.coreModel;
  const setter = coreModel?.setParameterValueById;
  if (typeof setter !== "function") return;
  const set = (id: string, value: number) => setter.call(coreModel, id, value);
  const { reset, shapes } = mouthDialects[dialect];
  for (const id of reset) set(id, 0);
  for (const [id, value] of Object.entries(shapes[shape])) set(id, value);
}
