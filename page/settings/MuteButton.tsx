import { muteToggleLabel } from "./mute-labels";
import { SpeakerCrossedIcon, SpeakerIcon } from "./settings-icons";
import { selectIsMuted, selectToggleMuted, useSettingsStore } from "./settings-store";

export function MuteButton() {
  const isMuted = useSettingsStore(selectIsMuted);
  const toggleMuted = useSettingsStore(selectToggleMuted);
  const label = muteToggleLabel(isMuted);
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      aria-pressed={isMuted}
      onClick={toggleMuted}
      className={`hud-btn grid size-9 place-items-center rounded-full ${isMuted ? "bg-err/10 text-err" : "text-ink-muted hover:bg-canvas-soft hover:text-ink"}`}
    >
      {isMuted ? <SpeakerCrossedIcon /> : <SpeakerIcon />}
    </button>
  );
}
