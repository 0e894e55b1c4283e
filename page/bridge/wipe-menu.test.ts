import { describe, expect, it, vi } from "vitest";
import { popupWipeMenu, wipeMenuItems, type WipeMenuHost, type WipeMenuOptions } from "./wipe-menu";

function options(): WipeMenuOptions {
  return {
    onExitWipe: vi.fn(),
    onOpenSettings: vi.fn(),
    muteLabel: "ミュート",
    onToggleMute: vi.fn(),
    onQuit: vi.fn(),
  };
}

function host(popup: WipeMenuHost["popup"], setMode: WipeMenuHost["setWipeMenuMode"] = async () => null) {
  const calls: string[] = [];
  return {
    calls,
    host: {
      setWipeMenuMode: vi.fn(async (enabled: boolean) => {
        calls.push(`mode:${enabled}`);
        return setMode(enabled);
      }),
      popup: vi.fn(async (items: Parameters<WipeMenuHost["popup"]>[0]) => {
        calls.push("popup");
        return popup(items);
      }),
    },
  };
}

describe("popupWipeMenu", () => {
  it("offers the items in order", () => {
    const items = wipeMenuItems(options()).map((item) => ("separator" in item ? "---" : `${item.id}:${item.text}`));
    expect(items).toEqual(["exit-wipe:ウィンドウ表示", "settings:設定", "mute:ミュート", "---", "quit:終了"]);
  });

  it("runs the chosen action between lowering and raising the panel", async () => {
    const opts = options();
    const { host: h, calls } = host(async () => "settings");
    vi.mocked(opts.onOpenSettings).mockImplementation(() => calls.push("action"));
    await popupWipeMenu(opts, h);
    expect(calls).toEqual(["mode:true", "popup", "action", "mode:false"]);
    expect(opts.onQuit).not.toHaveBeenCalled();
  });

  it("raises the panel again when the popup fails", async () => {
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- host calls reject with plain text
    const { host: h, calls } = host(() => Promise.reject("no pointer"));
    await expect(popupWipeMenu(options(), h)).rejects.toBe("no pointer");
    expect(calls).toEqual(["mode:true", "popup", "mode:false"]);
  });

  it("skips the popup when lowering fails", async () => {
    const { host: h, calls } = host(
      async () => null,
      async (enabled) => {
        // eslint-disable-next-line @typescript-eslint/only-throw-error -- host calls reject with plain text
        if (enabled) throw "lowering failed";
        return null;
      },
    );
    await expect(popupWipeMenu(options(), h)).rejects.toBe("lowering failed");
    expect(calls).toEqual(["mode:true"]);
  });
});
