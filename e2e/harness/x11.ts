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
    return execFileSync("xdotool", ["search", ...args]).toString().trim().split("\n");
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
