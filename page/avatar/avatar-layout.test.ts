import { describe, expect, it } from "vitest";
import { computeAvatarLayout } from "./avatar-layout";

const kaedeCanvas = { modelCanvasWidth: 2000, modelCanvasHeight: 2500, topPadding: 0.03 };

describe("computeAvatarLayout", () => {
  it.each([
    // name, canvas, scaleFactor -> scale, y
    ["home screen, model taller than the canvas hangs from the top", 600, 700, 1.5, 0.45, 0],
    ["tall canvas centres the model vertically", 600, 2000, 1.5, 0.45, 437.5],
    ["wide canvas: the width decides the scale", 1600, 700, 1.5, 1.2, 0],
    ["wipe mode multiplies the factor by 1.25", 360, 360, 1.875, 0.3375, 0],
    ["a model exactly as high as the canvas starts at the top", 800, 1000, 1, 0.4, 0],
  ])("%s", (_name, canvasWidth, canvasHeight, scaleFactor, scale, y) => {
    const layout = computeAvatarLayout({ canvasWidth, canvasHeight, ...kaedeCanvas, scaleFactor });
    expect(layout.scale).toBeCloseTo(scale, 10);
    expect(layout.y).toBeCloseTo(y, 10);
    expect(layout).toMatchObject({ anchorX: 0.5, anchorY: 0.03, x: canvasWidth / 2 });
  });

  it("defaults to no top padding and a factor of 1", () => {
    expect(computeAvatarLayout({ canvasWidth: 100, canvasHeight: 100, modelCanvasWidth: 200, modelCanvasHeight: 100 })).toEqual({
      scale: 0.5,
      anchorX: 0.5,
      anchorY: 0,
      x: 50,
      y: 25,
    });
  });
});
