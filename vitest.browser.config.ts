import { defineConfig } from "vitest/config";

// Page tests in a real Chromium; run with: npx vitest run --config vitest.browser.config.ts
export default defineConfig({
  test: {
    include: ["page/**/*.browser.test.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 60000,
    hookTimeout: 60000,
  },
});
