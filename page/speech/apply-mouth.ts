// Writes a mouth shape into a Live2D model. Values stay until written again;
// the model's own per-frame motion does not touch these parameters.
import { mouthDialects, type MouthDialectName } from "./mouth-dialects";
import type { MouthShape } from "./visemes";

/** The part of a loaded Live2D model that the mouth needs; absent until the model is loaded. */
export interface MouthModel {
  internalModel?: { coreModel?: { setParameterValueById?: (id: string, value: number) => void } };
}

export function applyMouth(model: MouthModel, shape: MouthShape, dialect: MouthDialectName): void {
  const coreModel = model.internalModel?.coreModel;
  if (typeof coreModel?.setParameterValueById !== "function") return;
  const { reset, shapes } = mouthDialects[dialect];
  for (const id of reset) coreModel.setParameterValueById(id, 0);
  for (const [id, value] of Object.entries(shapes[shape])) coreModel.setParameterValueById(id, value);
}
