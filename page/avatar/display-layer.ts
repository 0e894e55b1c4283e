// What the avatar needs from the Live2D display layer and its WebGL
// renderer; the real one is pixi-display-layer.ts, tests use fakes.
import type { AvatarLayout } from "./avatar-layout";

export interface RendererOptions {
  width: number;
  height: number;
  resolution: number;
}

export interface AvatarRenderer {
  readonly canvas: HTMLCanvasElement;
  /** The logical (CSS pixel) size of the drawing area. */
  screenSize(): { width: number; height: number };
  resize(width: number, height: number): void;
  add(model: AvatarModel): void;
  remove(model: AvatarModel): void;
}

export interface AvatarModel {
  readonly canvasWidth: number;
  readonly canvasHeight: number;
  /** What `applyMouth` writes into: the display layer's own model object. */
  readonly live2d: unknown;
  place(layout: AvatarLayout): void;
  parameterValue(id: string): number | undefined;
  destroy(): void;
}

export interface DisplayLayer {
  /** Empties the shared cache of Cubism shader programs; throws when there is nothing to empty. */
  resetShaderCache(): void;
  /** Throws when no renderer can be created (for instance without WebGL). */
  createRenderer(options: RendererOptions): AvatarRenderer;
  /** Loads a model file, hit testing and pointer following off. */
  loadModel(modelPath: string): Promise<AvatarModel>;
}
