import { configDefaults, defineConfig, mergeConfig } from "vitest/config";
import viteConfig from "./vite.config.ts";

export default mergeConfig(
  viteConfig,
  defineConfig({
    test: {
      root: ".",
      include: ["page/**/*.test.{ts,tsx}"],
      // Real-browser tests have their own config (vitest.browser.config.ts).
      exclude: [...configDefaults.exclude, "page/**/*.browser.test.ts"],
      environment: "jsdom",
      setupFiles: ["page/test-setup.ts"],
    },
  }),
);
