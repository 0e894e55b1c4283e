import { configDefaults, defineConfig, mergeConfig } from "vitest/config";
import viteConfig from "./vite.config.ts";

export default mergeConfig(
  viteConfig,
  defineConfig({
    test: {
      root: ".",
      include: ["page/**/*.test.{ts,tsx}", "scripts/**/*.test.ts", "config/**/*.test.ts"],
      // Real-browser and devstack tests have their own configs.
      exclude: [...configDefaults.exclude, "page/**/*.browser.test.ts", "page/**/*.devstack.test.ts"],
      environment: "jsdom",
      setupFiles: ["page/test-setup.ts"],
    },
  }),
);
