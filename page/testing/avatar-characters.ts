import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { characterIds, characterProfiles, defaultCharacterId } from "../characters/roster";

// The characters in the order the avatar tests show them: the default first,
// then the others as the user chooses them.
export const avatarCases = [defaultCharacterId, ...characterIds.filter((id) => id !== defaultCharacterId)].map((id) => ({
  id,
  modelPath: characterProfiles[id].modelPath,
}));

// What a model's display information calls the parameter that opens its mouth ("mouth open/close").
const MOUTH_OPENING_NAME = "口　開閉";

interface DisplayInformation {
  Parameters: { Id: string; Name: string }[];
}

/**
 * The parameters that open the model's mouth, as the model's own display
 * information names them, read from the served files (public/, filled when
 * the page is built or served). Not the mouth dialect's list: that one names
 * parameters the model may lack, and forms that shape the lips without
 * opening them.
 */
export function mouthOpeningParameters(modelPath: string): string[] {
  const model3Path = resolve("public", modelPath);
  const model3 = JSON.parse(readFileSync(model3Path, "utf8")) as { FileReferences: { DisplayInfo: string } };
  const info = JSON.parse(readFileSync(join(dirname(model3Path), model3.FileReferences.DisplayInfo), "utf8")) as DisplayInformation;
  const ids = info.Parameters.filter((parameter) => parameter.Name === MOUTH_OPENING_NAME).map((parameter) => parameter.Id);
  if (ids.length === 0) throw new Error(`${modelPath} names no mouth opening`);
  return ids;
}
