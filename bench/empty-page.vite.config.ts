import { defineConfig } from "vite";

export default defineConfig({ root: "bench/empty-page", base: "./", logLevel: "silent" });
