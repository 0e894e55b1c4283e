// Build-time values shared by the native host (CMake), the page (Vite) and
// the devstack, read here and nowhere else. Defaults live in
// build-defaults.env; a set environment variable of the same name wins, even
// when it is empty. Run as a script, it prints the values as one JSON object.
import { readFileSync, realpathSync } from "node:fs";
import { fileURLToPath } from "node:url";

export const BUILD_DEFAULTS_PATH = fileURLToPath(new URL("./build-defaults.env", import.meta.url));

// `KEY=value` lines; every other line (comments, blanks) is skipped.
export function parseBuildDefaults(text) {
  const values = {};
  for (const line of text.split(/\r?\n/)) {
    const match = /^([A-Z0-9_]+)=(.*)$/.exec(line);
    if (match) values[match[1]] = match[2];
  }
  return values;
}

export function readBuildConfig(env = process.env, path = BUILD_DEFAULTS_PATH) {
  const values = parseBuildDefaults(readFileSync(path, "utf8"));
  for (const key of Object.keys(values)) {
    if (env[key] !== undefined) values[key] = env[key];
  }
  return values;
}

if (process.argv[1] && realpathSync(process.argv[1]) === fileURLToPath(import.meta.url)) {
  process.stdout.write(JSON.stringify(readBuildConfig()));
}
