import { defineConfig } from "vitest/config";

// End-to-end tests on the real binary; run inside scripts/with-test-session.sh.
export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.test.ts"],
    environment: "node",
    setupFiles: ["e2e/harness/show-app-output.ts"],
    fileParallelism: false,
    // The real desktop, sound server and web view on a busy two-core machine
    // sometimes miss a deadline; one more try keeps that from failing the run,
    // and the test summary names every test that needed it.
    retry: 1,
    testTimeout: 60000,
    hookTimeout: 60000,
  },
});
