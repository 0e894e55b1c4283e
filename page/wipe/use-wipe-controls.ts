import { useEffect } from "react";
import { useViewStore } from "../frame/view-store";
import { muteToggleLabel } from "../settings/mute-labels";
import { useSettingsStore } from "../settings/settings-store";
import { setWipe, useWipeState } from "./wipe-state";

// Escape anywhere, also inside the compact input, leaves wipe mode. Keys
// that come after the page has left, before this listener is gone, are not
// another leave.
export function useEscapeLeavesWipe(isWipe: boolean): void {
  useEffect(() => {
    if (!isWipe) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape" && useWipeState.getState().isWipe) void setWipe(false);
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [isWipe]);
}

// A right-click opens the wipe menu, except inside a text area, which keeps
// its own menu. The mute label is read when the menu opens, so it always
// matches the header's.
export function useWipeMenuOnRightClick(): void {
  useEffect(() => {
    const onContextMenu = (event: MouseEvent) => {
      if (event.target instanceof Element && event.target.closest("textarea")) return;
      event.preventDefault();
      window.neloChatWindow
        ?.popupWipeMenu({
          onExitWipe: () => void setWipe(false),
          onOpenSettings: () => {
            useViewStore.getState().go("settings");
            void setWipe(false);
          },
          muteLabel: muteToggleLabel(useSettingsStore.getState().isMuted),
          onToggleMute: () => useSettingsStore.getState().toggleMuted(),
          onQuit: () => void window.neloChatWindow?.quit(),
        })
        .catch((error: unknown) => console.warn("[wipe] menu failed", error));
    };
    document.addEventListener("contextmenu", onContextMenu);
    return () => document.removeEventListener("contextmenu", onContextMenu);
  }, []);
}
