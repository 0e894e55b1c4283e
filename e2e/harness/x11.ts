import { execFileSync } from "node:child_process";

// The app's window, raised and focused, as an X window id.
export function activateAppWindow(): string {
  const id = execFileSync("xdotool", ["search", "--sync", "--name", "^Velka Chat$"]).toString().trim().split("\n")[0];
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

function visibleWindows(): Set<string> {
  try {
    return new Set(execFileSync("xdotool", ["search", "--onlyvisible", "--class", "."]).toString().trim().split("\n"));
  } catch {
    return new Set(); // xdotool exits 1 when nothing matches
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
