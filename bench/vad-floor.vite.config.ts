import { defaultClientConditions, defineConfig } from "vite";

// The runtime loads its WebAssembly files from ./vad/, as in the app.
export default defineConfig({
  root: "bench/vad-floor",
  base: "./",
  logLevel: "silent",
  resolve: { conditions: ["onnxruntime-web-use-extern-wasm", ...defaultClientConditions] },
  build: { target: "es2022" },
});
