import { execFileSync } from "node:child_process";

const APP_WINDOW_NAME = "^Velka Chat$";

// The app's window, raised and focused, as an X window id.
export function activateAppWindow(): string {
  const id = execFileSync("xdotool", ["search", "--sync", "--name", APP_WINDOW_NAME]).toString().trim().split("\n")[0];
  execFileSync("xdotool", ["windowactivate", "--sync", id]);
  return id;
}

export function windowPosition(id: string): { x: number; y: number } {
  const out = execFileSync("xdotool", ["getwindowgeometry", id]).toString();
  const match = /Position: (-?\d+),(-?\d+)/.exec(out);
  if (!match) throw new Error(`no position in: ${out}`);
  return { x: Number(match[1]), y: Number(match[2]) };
}

export function xdotool(...args: string[]): void {
  execFileSync("xdotool", args);
}

export function isViewable(id: string): boolean {
  return execFileSync("xwininfo", ["-id", id]).toString().includes("Map State: IsViewable");
}

function search(...args: string[]): string[] {
  try {
    return execFileSync("xdotool", ["search", ...args])
      .toString()
      .trim()
      .split("\n");
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

function visibleWindows(): Set<string> {
  return new Set(search("--onlyvisible", "--class", "."));
}

// The ids of the app's windows that are shown now.
export function appWindows(): string[] {
  return search("--onlyvisible", "--name", APP_WINDOW_NAME);
}

// A property that lives and dies with the window, so a window made later
// never carries it, even under a reused id.
const MARK = "_VELKA_TEST_MARK";

export function markWindow(id: string): void {
  execFileSync("xprop", ["-id", id, "-f", MARK, "8s", "-set", MARK, "marked"]);
}

export function isMarked(id: string): boolean {
  try {
    const quiet = { stdio: ["ignore", "pipe", "ignore"] as ["ignore", "pipe", "ignore"] };
    return execFileSync("xprop", ["-id", id, MARK], quiet).toString().includes('"marked"');
  } catch {
    return false; // the window is gone
  }
}

// Runs `open` and waits until a window that was not visible before shows
// (menus map asynchronously, and keys sent before would go elsewhere).
export async function whenNewWindowShows(open: () => Promise<unknown>, timeoutMs = 10000): Promise<void> {
  const before = visibleWindows();
  await open();
  const deadline = Date.now() + timeoutMs;
  while ([...visibleWindows()].every((id) => before.has(id))) {
    if (Date.now() > deadline) throw new Error("no new window showed");
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The window manager's view of a window, from X properties and xwininfo
// (GDK does not report above or sticky).
export interface WindowFacts {
  states: string[]; // _NET_WM_STATE without the prefix: ABOVE, STICKY, …
  desktop: number | undefined; // _NET_WM_DESKTOP; 0xFFFFFFFF is every desktop
  frame: { left: number; right: number; top: number; bottom: number };
  inner: { x: number; y: number; width: number; height: number };
}

export function windowFacts(id: string): WindowFacts {
  const props = execFileSync("xprop", ["-id", id, "_NET_WM_STATE", "_NET_WM_DESKTOP", "_NET_FRAME_EXTENTS"]).toString();
  const stateLine = /_NET_WM_STATE\(ATOM\) = (.*)/.exec(props)?.[1] ?? "";
  const states = stateLine
    .split(",")
    .map((atom) => atom.trim().replace("_NET_WM_STATE_", ""))
    .filter(Boolean);
  const extents = (/_NET_FRAME_EXTENTS\(CARDINAL\) = (.*)/.exec(props)?.[1] ?? "0, 0, 0, 0").split(",").map(Number);
  const info = execFileSync("xwininfo", ["-id", id]).toString();
  const field = (name: string) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(info)?.[1]);
  const desktop = /_NET_WM_DESKTOP\(CARDINAL\) = (\d+)/.exec(props)?.[1];
  return {
    states: states.sort(),
    desktop: desktop === undefined ? undefined : Number(desktop),
    frame: { left: extents[0], right: extents[1], top: extents[2], bottom: extents[3] },
    inner: { x: field("Absolute upper-left X"), y: field("Absolute upper-left Y"), width: field("Width"), height: field("Height") },
  };
}

// Top-left corner of the window's frame.
export const outerPosition = (facts: WindowFacts) => ({
  x: facts.inner.x - facts.frame.left,
  y: facts.inner.y - facts.frame.top,
});

// Sticky: openbox, like several window managers, keeps no STICKY state and
// puts the window on desktop 0xFFFFFFFF instead.
export const onAllDesktops = (facts: WindowFacts) => facts.states.includes("STICKY") || facts.desktop === 0xffffffff;
