import { defineConfig } from "vitest/config";

// End-to-end tests on the real binary; run inside scripts/with-test-session.sh.
export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.test.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 60000,
    hookTimeout: 60000,
  },
});
