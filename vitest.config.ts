import { defineConfig, mergeConfig } from "vitest/config";
import viteConfig from "./vite.config.ts";

export default mergeConfig(
  viteConfig,
  defineConfig({
    test: {
      root: ".",
      include: ["page/**/*.test.{ts,tsx}"],
      environment: "jsdom",
      setupFiles: ["page/test-setup.ts"],
    },
  }),
);
