import { useId } from "react";
import { characterIds, characterProfiles, shownCharacterId } from "../characters/roster";
import { changeCharacter } from "./settings-sync";
import { selectCharacterType, useSettingsStore } from "./settings-store";
import { TitledLines } from "./TitledLines";

export function CharacterOptions() {
  const checkedId = shownCharacterId(useSettingsStore(selectCharacterType));
  const captionId = useId();
  return (
    <div role="radiogroup" aria-label="キャラクター" aria-describedby={captionId} className="flex flex-col gap-3">
      <p id={captionId} className="text-sm text-ink-soft">
        選ぶと見た目・声・話し方が変わります
      </p>
      <div className="grid grid-cols-1 gap-2.5 sm:grid-cols-2">
        {characterIds.map((id) => {
          const { label, description } = characterProfiles[id];
          const checked = id === checkedId;
          return (
            <label
              key={id}
              className={`flex cursor-pointer items-start gap-3 rounded-stone border p-3 transition-colors ${
                checked ? "border-accent bg-accent-glow/35" : "border-edge-soft bg-surface hover:border-edge"
              }`}
            >
              <input
                type="radio"
                name="characterType"
                value={id}
                checked={checked}
                onChange={() => void changeCharacter(id)}
                className="mt-0.5 size-4 shrink-0 cursor-pointer accent-accent"
              />
              <TitledLines title={label} description={description} />
            </label>
          );
        })}
      </div>
    </div>
  );
}
