// The page's one avatar stage, wired to the browser, the display layer and
// the talk state.
import { releaseMemory } from "../bridge/release-memory";
import { AvatarStage } from "./avatar-stage";
import { setAvatarError } from "./avatar-state";
import { talkMouth, type MouthDialect, type MouthShape } from "./speech-link";

const CUBISM_CORE_URL = "./live2d/core/live2dcubismcore.min.js";

declare global {
  interface Window {
    Live2DCubismCore?: unknown;
    /** Read-only view of the avatar for tests; only a driven page has it. */
    __velkaAvatar?: AvatarStage<MouthShape, MouthDialect>["inspect"];
  }
}

// Loads the vendor runtime from the asset folder once; resolves whether it is there.
function ensureCubismCore(): Promise<boolean> {
  if (window.Live2DCubismCore) return Promise.resolve(true);
  return new Promise((resolve) => {
    const script = document.createElement("script");
    script.src = CUBISM_CORE_URL;
    script.onload = () => resolve(Boolean(window.Live2DCubismCore));
    script.onerror = () => resolve(false);
    document.head.append(script);
  });
}

export const avatarStage = new AvatarStage<MouthShape, MouthDialect>(
  {
    ensureCubismCore,
    loadDisplayLayer: () => import("./pixi-display-layer").then((module) => module.pixiDisplayLayer),
    nextFrame: () => new Promise((resolve) => requestAnimationFrame(() => resolve())),
    devicePixelRatio: () => window.devicePixelRatio,
    watchWindowResize: (listener) => window.addEventListener("resize", listener),
    createSizeObserver: (listener) => new ResizeObserver(listener),
    mouth: talkMouth,
    setError: setAvatarError,
    releaseMemory,
    log: console,
  },
  "standard",
);

if (navigator.webdriver) window.__velkaAvatar = () => avatarStage.inspect();

export const requestAvatarModel = (modelPath: string, mouthDialect: MouthDialect) => avatarStage.requestModel(modelPath, mouthDialect);
