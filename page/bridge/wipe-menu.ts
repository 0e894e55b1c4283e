export interface WipeMenuOptions {
  onExitWipe: () => void;
  onOpenSettings: () => void;
  muteLabel: string;
  onToggleMute: () => void;
  onQuit: () => void;
}

export type MenuItem = { id: string; text: string; action: () => void } | { separator: true };

export interface WipeMenuHost {
  setWipeMenuMode(enabled: boolean): Promise<unknown>;
  // Shows the menu; resolves with the chosen item's id, or null, once it closed.
  popup(items: MenuItem[]): Promise<string | null>;
}

export function wipeMenuItems(options: WipeMenuOptions): MenuItem[] {
  return [
    { id: "exit-wipe", text: "ウィンドウ表示", action: options.onExitWipe },
    { id: "settings", text: "設定", action: options.onOpenSettings },
    { id: "mute", text: options.muteLabel, action: options.onToggleMute },
    { separator: true },
    { id: "quit", text: "終了", action: options.onQuit },
  ];
}

// The panel is lowered while its menu is open and always raised again once
// lowering succeeded, also when the popup fails.
export async function popupWipeMenu(options: WipeMenuOptions, host: WipeMenuHost): Promise<void> {
  const items = wipeMenuItems(options);
  await host.setWipeMenuMode(true);
  try {
    const chosen = await host.popup(items);
    const item = items.find((entry) => "id" in entry && entry.id === chosen);
    if (item && "action" in item) item.action();
  } finally {
    await host.setWipeMenuMode(false);
  }
}
