import { PNG } from "pngjs";
import type { RunningApp } from "./app";

/** A box in the page's CSS pixels. */
export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** What the app's web view shows now, decoded: RGBA, four bytes a pixel, row after row, all opaque. */
export async function viewPixels(running: RunningApp): Promise<PNG> {
  // The driver's snapshot lags behind the page by a few frames.
  await running.page.evaluate("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))");
  return PNG.sync.read(await running.page.screenshot());
}

/** The bounding box of the first element `selector` matches, in CSS pixels. */
export async function boxOf(running: RunningApp, selector: string): Promise<Box> {
  return running.page.execute<Box>(`const { x, y, width, height } = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x, y, width, height };`);
}

/**
 * The share of pixels inside `box` that something was drawn on. The snapshot
 * is opaque: where the web view is see-through it is pure black. `cssWidth`
 * is the page's width in CSS pixels, which gives the snapshot's scale.
 */
export function shareDrawn(image: PNG, box: Box, cssWidth: number): number {
  const scale = image.width / cssWidth;
  const left = Math.max(0, Math.round(box.x * scale));
  const top = Math.max(0, Math.round(box.y * scale));
  const right = Math.min(image.width, Math.round((box.x + box.width) * scale));
  const bottom = Math.min(image.height, Math.round((box.y + box.height) * scale));
  let drawn = 0;
  for (let y = top; y < bottom; y += 1) {
    for (let x = left; x < right; x += 1) {
      const i = (y * image.width + x) * 4;
      if (image.data[i] + image.data[i + 1] + image.data[i + 2] > 0) drawn += 1;
    }
  }
  return drawn / Math.max(1, (right - left) * (bottom - top));
}
