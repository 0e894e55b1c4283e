import { useEffect } from "react";
import { windowBridge } from "../bridge/host-client";
import { muteToggleLabel } from "../settings/mute-labels";
import { useSettingsStore } from "../settings/settings-store";
import { isWipeRequested, setWipe } from "./wipe-state";

// Escape anywhere, also inside the compact input, leaves wipe mode. It counts
// from the moment the panel was asked for: the window shows the panel before
// the page hears back. Keys after the leave was asked are not another leave.
export function useEscapeLeavesWipe(): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape" && isWipeRequested()) void setWipe(false);
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, []);
}

// A right-click opens the wipe menu, except inside a text area, which keeps
// its own menu. The mute label is read when the menu opens, so it always
// matches the header's. "Settings" calls `showSettings` and leaves the panel.
export function useWipeMenuOnRightClick(showSettings: () => void): void {
  useEffect(() => {
    const onContextMenu = (event: MouseEvent) => {
      if (event.target instanceof Element && event.target.closest("textarea")) return;
      event.preventDefault();
      windowBridge()
        ?.popupWipeMenu({
          onExitWipe: () => void setWipe(false),
          onOpenSettings: () => {
            showSettings();
            void setWipe(false);
          },
          muteLabel: muteToggleLabel(useSettingsStore.getState().isMuted),
          onToggleMute: () => useSettingsStore.getState().toggleMuted(),
          onQuit: () => void windowBridge()?.quit(),
        })
        .catch((error: unknown) => console.warn("[wipe] menu failed", error));
    };
    document.addEventListener("contextmenu", onContextMenu);
    return () => document.removeEventListener("contextmenu", onContextMenu);
  }, [showSettings]);
}
