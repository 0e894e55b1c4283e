import { homedir } from "node:os";
import { join } from "node:path";
import { defineConfig } from "vitest/config";

// Page tests against the local devstack; run with:
//   scripts/with-devstack.sh npx vitest run --config vitest.devstack.config.ts
const cacheHome = process.env.XDG_CACHE_HOME || join(homedir(), ".cache");
// Test workers are forked after this line, so their fetch and WebSocket trust the devstack's certificate.
process.env.NODE_EXTRA_CA_CERTS = join(cacheHome, "velka-devstack", "cert.pem");

export default defineConfig({
  test: {
    include: ["page/**/*.devstack.test.ts"],
    environment: "node",
    pool: "forks",
    // Node 20 has the browser WebSocket only behind this flag.
    execArgv: ["--experimental-websocket"],
    fileParallelism: false,
    testTimeout: 20000,
    hookTimeout: 20000,
  },
});
