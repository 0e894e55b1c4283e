import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

// Build-time values shared by the native host (CMake) and the page (Vite):
// defaults live in build-defaults.env; a set environment variable wins, even
// when it is empty.
export function readBuildConfig(env: NodeJS.ProcessEnv = process.env): Record<string, string> {
  const file = fileURLToPath(new URL("./build-defaults.env", import.meta.url));
  const values: Record<string, string> = {};
  for (const line of readFileSync(file, "utf8").split("\n")) {
    const match = /^([A-Z0-9_]+)=(.*)$/.exec(line.trim());
    if (!match) continue;
    const [, key, fallback] = match;
    values[key] = env[key] !== undefined ? env[key]! : fallback;
  }
  return values;
}
