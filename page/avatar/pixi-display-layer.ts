// The Live2D display layer over PixiJS, loaded on first use of the avatar.
// It needs the global Live2DCubismCore before it is imported.
import { install as installShaderSyncWithoutEval } from "@pixi/unsafe-eval";
import { Application, ShaderSystem, Ticker } from "pixi.js";
import * as cubism4 from "pixi-live2d-display/cubism4";
import { Live2DModel, MotionPreloadStrategy, type Cubism4InternalModel } from "pixi-live2d-display/cubism4";
import type { AvatarLayout } from "./avatar-layout";
import type { AvatarModel, AvatarRenderer, DisplayLayer, RendererOptions } from "./display-layer";

// PixiJS 6 builds the function that uploads a shader's uniforms with
// `new Function` (ShaderSystem's uniform sync); the page's content policy
// (src/core/content_policy.cpp) allows only 'wasm-unsafe-eval', so the first
// render would throw "Current environment does not allow unsafe-eval".
// @pixi/unsafe-eval swaps in uploads that need no eval; it must run before the
// first renderer is made. It can go once the pinned PixiJS no longer generates
// code at run time: without this call the avatar then still draws in the
// packaged app (the end-to-end avatar checks) with no eval error logged.
installShaderSyncWithoutEval({ ShaderSystem });
Live2DModel.registerTicker(Ticker);

// Not in the package's type declarations, but exported.
const shaderCache = (cubism4 as unknown as { CubismShader_WebGL: { deleteInstance(): void } }).CubismShader_WebGL;

class PixiAvatarModel implements AvatarModel {
  private destroyed = false;

  constructor(readonly live2d: Live2DModel<Cubism4InternalModel>) {}

  get canvasWidth() {
    return this.live2d.internalModel.originalWidth;
  }

  get canvasHeight() {
    return this.live2d.internalModel.originalHeight;
  }

  place({ scale, anchorX, anchorY, x, y }: AvatarLayout): void {
    this.live2d.scale.set(scale);
    this.live2d.anchor.set(anchorX, anchorY);
    this.live2d.position.set(x, y);
  }

  parameterValue(id: string): number | undefined {
    if (this.destroyed) return undefined;
    return this.live2d.internalModel.coreModel.getParameterValueById(id);
  }

  // A model without masks has no clipping manager, and its renderer's
  // release would fail on it; destroying twice fails as well.
  destroy(): void {
    if (this.destroyed) return;
    this.destroyed = true;
    try {
      const renderer = this.live2d.internalModel.renderer as { _clippingManager?: unknown };
      renderer._clippingManager ??= { release: () => undefined };
    } catch (error) {
      console.warn("[live2d] clipping manager guard skipped", error);
    }
    // Textures go too, so a swapped-out model frees its GPU memory at once.
    this.live2d.destroy({ children: true, texture: true, baseTexture: true });
  }
}

class PixiAvatarRenderer implements AvatarRenderer {
  constructor(private readonly app: Application) {}

  get canvas() {
    return this.app.view;
  }

  screenSize() {
    return { width: this.app.screen.width, height: this.app.screen.height };
  }

  resize(width: number, height: number): void {
    this.app.renderer.resize(width, height);
  }

  add(model: AvatarModel): void {
    this.app.stage.addChild((model as PixiAvatarModel).live2d);
  }

  remove(model: AvatarModel): void {
    this.app.stage.removeChild((model as PixiAvatarModel).live2d);
  }
}

export const pixiDisplayLayer: DisplayLayer = {
  resetShaderCache: () => shaderCache.deleteInstance(),
  createRenderer: ({ width, height, resolution }: RendererOptions) =>
    new PixiAvatarRenderer(
      new Application({
        width,
        height,
        backgroundAlpha: 0,
        antialias: false,
        autoDensity: true,
        resolution,
        powerPreference: "default",
      }),
    ),
  loadModel: async (modelPath) =>
    new PixiAvatarModel(
      (await Live2DModel.from(modelPath, {
        autoInteract: false,
        motionPreload: MotionPreloadStrategy.NONE,
      })) as Live2DModel<Cubism4InternalModel>,
    ),
};
