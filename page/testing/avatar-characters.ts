import { characterIds, characterProfiles, defaultCharacterId } from "../characters/roster";
import { mouthDialects } from "../speech";
import type { MouthShape } from "../speech";

const OPEN_SHAPES: MouthShape[] = ["a", "u", "o"];

// The characters in the order the avatar tests show them: the default first,
// then the others as the user chooses them; each with its model file and the
// parameters its mouth dialect opens the mouth with. The mouth form is left
// out: it shapes the lips and may stay as it was once the mouth is closed.
export const avatarCases = [defaultCharacterId, ...characterIds.filter((id) => id !== defaultCharacterId)].map((id) => {
  const { modelPath, mouthDialect } = characterProfiles[id];
  const opened = new Set(
    OPEN_SHAPES.flatMap((shape) => Object.keys(mouthDialects[mouthDialect].shapes[shape])).filter((parameter) => !/form/i.test(parameter)),
  );
  return { id, modelPath, mouthParameters: [...opened] };
});
