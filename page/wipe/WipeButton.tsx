import { PictureInPictureIcon } from "../settings/settings-icons";
import { setWipe } from "./wipe-state";

export function WipeButton() {
  return (
    <button
      type="button"
      aria-label="ワイプモード"
      title="ワイプモード (小窓で常駐)"
      onClick={() => void setWipe(true)}
      className="hud-btn grid size-9 place-items-center rounded-full text-ink-muted hover:bg-canvas-soft hover:text-ink"
    >
      <PictureInPictureIcon />
    </button>
  );
}
