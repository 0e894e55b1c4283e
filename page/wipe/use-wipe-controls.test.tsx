import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import type { WindowBridge } from "../bridge/host-client";
import type { WipeMenuOptions } from "../bridge/wipe-menu";
import { useSettingsStore } from "../settings/settings-store";
import { useEscapeLeavesWipe, useWipeMenuOnRightClick } from "./use-wipe-controls";
import { useWipeState } from "./wipe-state";

const showSettings = vi.fn();

function Panel() {
  useEscapeLeavesWipe();
  useWipeMenuOnRightClick(showSettings);
  return (
    <div>
      <p>avatar</p>
      <textarea aria-label="input" />
    </div>
  );
}

let bridge: { [K in keyof WindowBridge]: Mock<WindowBridge[K]> };
beforeEach(() => {
  bridge = { setWipeMode: vi.fn(async () => {}), setWipeMenuMode: vi.fn(), quit: vi.fn(async () => {}), popupWipeMenu: vi.fn(async () => {}) };
  window.neloChatWindow = bridge as unknown as WindowBridge;
  useWipeState.setState({ isWipe: true });
  showSettings.mockReset();
  useSettingsStore.setState({ isMuted: false });
});
afterEach(() => {
  cleanup();
  delete window.neloChatWindow;
});

const menuOptions = () => bridge.popupWipeMenu.mock.calls.at(-1)![0] as WipeMenuOptions;

describe("wipe panel controls", () => {
  it("leaves on Escape, also typed inside the input, and listens only while in wipe mode", async () => {
    render(<Panel />);
    fireEvent.keyDown(screen.getByLabelText("input"), { key: "Escape" });
    await vi.waitFor(() => expect(useWipeState.getState().isWipe).toBe(false));
    expect(bridge.setWipeMode).toHaveBeenCalledWith(false);
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(bridge.setWipeMode).toHaveBeenCalledTimes(1);
  });

  it("leaves once for a double or held Escape, while the window is still switching and after", async () => {
    let finishLeave = () => {};
    bridge.setWipeMode.mockImplementation(() => new Promise<void>((resolve) => (finishLeave = resolve)));
    render(<Panel />);
    fireEvent.keyDown(document.body, { key: "Escape" });
    fireEvent.keyDown(document.body, { key: "Escape", repeat: true });
    finishLeave();
    await vi.waitFor(() => expect(useWipeState.getState().isWipe).toBe(false));
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(bridge.setWipeMode).toHaveBeenCalledTimes(1);
  });

  it("takes an Escape pressed while the window is still becoming the panel, and leaves once it is", async () => {
    useWipeState.setState({ isWipe: false });
    const answers: Array<() => void> = [];
    bridge.setWipeMode.mockImplementation(() => new Promise<void>((resolve) => answers.push(resolve)));
    render(<Panel />);
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(bridge.setWipeMode).not.toHaveBeenCalled();

    const entered = useWipeState.getState().setWipe(true);
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(bridge.setWipeMode.mock.calls).toEqual([[true], [false]]);
    answers.forEach((answer) => answer());
    await entered;
    await vi.waitFor(() => expect(useWipeState.getState().isWipe).toBe(false));
  });

  it("opens the wipe menu on a right-click outside text areas, with the header's mute label", () => {
    render(<Panel />);
    expect(fireEvent.contextMenu(screen.getByLabelText("input"))).toBe(true);
    expect(bridge.popupWipeMenu).not.toHaveBeenCalled();

    expect(fireEvent.contextMenu(screen.getByText("avatar"))).toBe(false);
    expect(menuOptions().muteLabel).toBe("ミュート");
    menuOptions().onToggleMute();
    expect(useSettingsStore.getState().isMuted).toBe(true);
    fireEvent.contextMenu(screen.getByText("avatar"));
    expect(menuOptions().muteLabel).toBe("ミュート解除");
  });

  it("runs the menu's items: settings leaves on the settings screen, quit quits", async () => {
    render(<Panel />);
    fireEvent.contextMenu(screen.getByText("avatar"));
    menuOptions().onOpenSettings();
    expect(showSettings).toHaveBeenCalledOnce();
    await vi.waitFor(() => expect(useWipeState.getState().isWipe).toBe(false));

    useWipeState.setState({ isWipe: true });
    menuOptions().onExitWipe();
    await vi.waitFor(() => expect(useWipeState.getState().isWipe).toBe(false));
    menuOptions().onQuit();
    expect(bridge.quit).toHaveBeenCalled();
  });
});
