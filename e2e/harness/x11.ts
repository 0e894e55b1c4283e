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
