import { resolve } from "node:path";
import type { Plugin } from "vite";
import { buildLive2dAssets } from "./build-live2d-assets.ts";

// Fills public/live2d before the page is built or served.
export function live2dAssets(root: string): Plugin {
  return {
    name: "velka-live2d-assets",
    buildStart: () => buildLive2dAssets(resolve(root, "node_modules"), resolve(root, "public/live2d")),
  };
}
