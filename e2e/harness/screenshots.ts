import { mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import type { RunningApp } from "./app";

const SCREENSHOTS = resolve("build/screenshots");

/** Saves what the app's web view shows as build/screenshots/<name>.png. */
export async function screenshot(running: RunningApp, name: string): Promise<void> {
  mkdirSync(SCREENSHOTS, { recursive: true });
  // The driver's snapshot lags behind the page by a few frames.
  await running.page.evaluate("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))");
  await new Promise((resolve) => setTimeout(resolve, 1000));
  writeFileSync(join(SCREENSHOTS, `${name}.png`), await running.page.screenshot());
}
