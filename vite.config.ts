import { defaultClientConditions, defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { readBuildConfig } from "./config/build-config.mjs";
import { live2dAssets } from "./scripts/live2d-assets/vite-plugin.ts";

const build = readBuildConfig();

export default defineConfig({
  root: "page",
  base: "./",
  publicDir: "../public",
  plugins: [react(), tailwindcss(), live2dAssets(import.meta.dirname)],
  // The inference runtime loads its WebAssembly files from ./vad/ (copied by
  // scripts/copy-vad-assets.mjs) instead of having them bundled.
  resolve: { conditions: ["onnxruntime-web-use-extern-wasm", ...defaultClientConditions] },
  worker: { format: "es", rollupOptions: { output: { entryFileNames: "vad/[name]-[hash].js" } } },
  // The dev server (browser tests) bundles every dependency before the first
  // page loads: one found later makes Vite reload the page under the test.
  optimizeDeps: {
    entries: ["index.html", "testing/*.html"],
    include: [
      "@pixi/unsafe-eval",
      "@supabase/supabase-js",
      "onnxruntime-web/wasm",
      "pixi-live2d-display/cubism4",
      "pixi.js",
      "react",
      "react-dom",
      "react-dom/client",
      "react/jsx-dev-runtime",
      "react/jsx-runtime",
      "zustand",
      "zustand/middleware",
      "zustand/vanilla",
    ],
  },
  define: {
    __VELKA_BACKEND_API_URL__: JSON.stringify(build.VELKA_BACKEND_API_URL),
    __VELKA_SUPABASE_URL__: JSON.stringify(build.VELKA_SUPABASE_URL),
    __VELKA_SUPABASE_PUBLISHABLE_KEY__: JSON.stringify(build.VELKA_SUPABASE_PUBLISHABLE_KEY),
  },
  build: {
    // `make` passes the page's place in its BUILD_DIR; a bare `npm run build` uses build/.
    outDir: process.env.VELKA_PAGE_DIST ?? "../build/page-dist",
    emptyOutDir: true,
    target: "es2022",
  },
});
