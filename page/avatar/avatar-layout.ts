export interface AvatarLayoutInput {
  canvasWidth: number;
  canvasHeight: number;
  modelCanvasWidth: number;
  modelCanvasHeight: number;
  /** Share of the model's height above the canvas when the model is taller than the canvas. */
  topPadding?: number;
  scaleFactor?: number;
}

export interface AvatarLayout {
  scale: number;
  anchorX: number;
  anchorY: number;
  x: number;
  y: number;
}

// The model fills the canvas width times scaleFactor, centred horizontally;
// a model shorter than the canvas is centred vertically, a taller one hangs
// from the top edge.
export function computeAvatarLayout({
  canvasWidth,
  canvasHeight,
  modelCanvasWidth,
  modelCanvasHeight,
  topPadding = 0,
  scaleFactor = 1,
}: AvatarLayoutInput): AvatarLayout {
  const scale = (canvasWidth / modelCanvasWidth) * scaleFactor;
  const height = modelCanvasHeight * scale;
  return {
    scale,
    anchorX: 0.5,
    anchorY: topPadding,
    x: canvasWidth / 2,
    y: height <= canvasHeight ? (canvasHeight - height) / 2 : 0,
  };
}
