import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { WindowBridge } from "../bridge/host-client";
import { useWipeState } from "./wipe-state";

function windowBridge(setWipeMode: WindowBridge["setWipeMode"]): WindowBridge {
  return { setWipeMode, setWipeMenuMode: vi.fn(), quit: vi.fn(), popupWipeMenu: vi.fn() };
}

beforeEach(() => useWipeState.setState({ isWipe: false }));
afterEach(() => {
  delete window.neloChatWindow;
  vi.restoreAllMocks();
});

describe("setWipe", () => {
  it("switches the window first and then the page", async () => {
    const setWipeMode = vi.fn(async () => expect(useWipeState.getState().isWipe).toBe(false));
    window.neloChatWindow = windowBridge(setWipeMode);
    await useWipeState.getState().setWipe(true);
    expect(setWipeMode).toHaveBeenCalledWith(true);
    expect(useWipeState.getState().isWipe).toBe(true);
  });

  it("keeps the mode and logs when the window refuses", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- host calls reject with plain text
    window.neloChatWindow = windowBridge(() => Promise.reject("window main is gone"));
    await useWipeState.getState().setWipe(true);
    expect(useWipeState.getState().isWipe).toBe(false);
    expect(warn).toHaveBeenCalledWith("[wipe] window transform failed", "window main is gone");
  });

  it("joins a switch the same way that is under way, and asks again once it has ended", async () => {
    const switches: (() => void)[] = [];
    const setWipeMode = vi.fn(() => new Promise<void>((resolve) => switches.push(resolve)));
    window.neloChatWindow = windowBridge(setWipeMode);
    useWipeState.setState({ isWipe: true });
    const first = useWipeState.getState().setWipe(false);
    const second = useWipeState.getState().setWipe(false);
    expect(second).toBe(first);
    switches[0]();
    await first;
    expect(setWipeMode).toHaveBeenCalledTimes(1);

    const entering = useWipeState.getState().setWipe(true);
    switches[1]();
    await entering;
    expect(useWipeState.getState().isWipe).toBe(true);
    expect(setWipeMode.mock.calls).toEqual([[false], [true]]);
  });

  it("switches the page alone without a window bridge", async () => {
    await useWipeState.getState().setWipe(true);
    expect(useWipeState.getState().isWipe).toBe(true);
  });
});
