import { useEffect, useRef } from "react";
import { getCharacterProfile } from "../characters/roster";
import { selectCharacterType, selectIsLoaded, useSettingsStore } from "../settings/settings-store";
import { selectAvatarError, useAvatarState } from "./avatar-state";
import { avatarStage, requestAvatarModel } from "./page-stage";

// The avatar of the chosen character. The canvas is shared: it moves into
// whichever view mounted last, and the model keeps running.
export function AvatarView({ scaleMultiplier = 1 }: { scaleMultiplier?: number }) {
  const container = useRef<HTMLDivElement>(null);
  const characterType = useSettingsStore(selectCharacterType);
  const isLoaded = useSettingsStore(selectIsLoaded);
  const error = useAvatarState(selectAvatarError);

  useEffect(() => {
    const element = container.current!;
    avatarStage.attach(element);
    return () => avatarStage.detach(element);
  }, []);

  useEffect(() => {
    if (!isLoaded) return;
    const profile = getCharacterProfile(characterType);
    avatarStage.setLayout(profile.topPadding ?? 0, (profile.scaleFactor ?? 1) * scaleMultiplier);
    void requestAvatarModel(profile.modelPath, profile.mouthDialect);
  }, [characterType, scaleMultiplier, isLoaded]);

  return (
    <div ref={container} role="img" aria-label="avatar" className="relative h-full w-full overflow-hidden">
      {error && <p className="absolute inset-0 flex items-center justify-center p-3 text-center text-xs text-ink-muted">{error}</p>}
    </div>
  );
}
