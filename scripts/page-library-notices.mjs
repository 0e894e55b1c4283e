#!/usr/bin/env node
// Writes the licence notices of the npm packages that the page build bundles
// (the lock file's non-development packages), each with its own licence file.
//   node scripts/page-library-notices.mjs OUTPUT
import { existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const output = process.argv[2];
if (!output) {
  console.error("usage: page-library-notices.mjs OUTPUT");
  process.exit(2);
}
const root = join(import.meta.dirname, "..");
const lock = JSON.parse(readFileSync(join(root, "package-lock.json"), "utf8"));

function licenceText(dir) {
  if (!existsSync(dir)) return undefined;
  const file = readdirSync(dir).find((name) => /^(licen[cs]e|copying)(\.|$)/i.test(name));
  return file ? readFileSync(join(dir, file), "utf8").trim() : undefined;
}

const sections = Object.entries(lock.packages)
  .filter(([path, entry]) => path.startsWith("node_modules/") && !entry.dev)
  .map(([path, entry]) => {
    const name = path.slice(path.lastIndexOf("node_modules/") + "node_modules/".length);
    const text = licenceText(join(root, path)) ?? `Licence: ${entry.license ?? "see the package"}`;
    return `${name} ${entry.version} (${entry.license ?? "unknown"})\n\n${text}\n`;
  });
writeFileSync(output, "Libraries bundled into the page of Velka Chat, from npm\n\n" + sections.join("\n" + "-".repeat(72) + "\n\n"));
