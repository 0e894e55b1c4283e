// Runs clang-tidy (checks in .clang-tidy) over the src/ files of the compile
// database, prints its findings and, given a file, writes their count there
// for the closing summary. Exits 1 on any finding.
//   node scripts/clang-tidy-report.mjs BUILD_DIR [COUNT_FILE]
// A file found clean is remembered under BUILD_DIR/clang-tidy-clean, keyed by
// everything that can change its result: the tool, the checks, its compile
// command, its text and every header under src/ and the generated headers.
import { execFileSync, spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { availableParallelism } from "node:os";
import { join, resolve } from "node:path";

const CLANG_TIDY = "clang-tidy-16";
const FINDING = /^\S+:\d+:\d+: (warning|error): .*\[[a-z0-9.,-]+\]$/;

const repo = resolve(import.meta.dirname, "..");
const buildDir = resolve(process.argv[2] ?? "build");
const countFile = process.argv[3];
const database = join(buildDir, "compile_commands.json");

function report(problems) {
  console.log(`clang-tidy: ${problems} findings`);
  if (countFile) writeFileSync(countFile, JSON.stringify({ linter: "clang-tidy", problems }));
  process.exit(problems > 0 ? 1 : 0);
}

function filesUnder(dir, pattern) {
  if (!existsSync(dir)) return [];
  return readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile() && pattern.test(entry.name))
    .map((entry) => join(entry.parentPath, entry.name))
    .sort();
}

if (!existsSync(database)) {
  console.error(`no compile database at ${database} (run make build first)`);
  report(1);
}

const sourceRoot = join(repo, "src") + "/";
const entries = new Map();
for (const entry of JSON.parse(readFileSync(database, "utf8"))) {
  const file = resolve(entry.directory, entry.file);
  if (file.startsWith(sourceRoot) && /\.(c|cc|cpp)$/.test(file)) entries.set(file, entry);
}

const shared = createHash("sha256");
shared.update(execFileSync(CLANG_TIDY, ["--version"]));
shared.update(readFileSync(join(repo, ".clang-tidy")));
for (const header of [...filesUnder(join(repo, "src"), /\.(h|hpp|inc)$/), ...filesUnder(join(buildDir, "generated"), /./)]) {
  shared.update(header).update(readFileSync(header));
}
const sharedKey = shared.digest("hex");

const cleanDir = join(buildDir, "clang-tidy-clean");
mkdirSync(cleanDir, { recursive: true });
const keyOf = (file, entry) =>
  createHash("sha256")
    .update(sharedKey)
    .update(JSON.stringify([entry.directory, entry.command ?? entry.arguments]))
    .update(readFileSync(file))
    .digest("hex");

function tidy(file) {
  return new Promise((done) => {
    const child = spawn(CLANG_TIDY, ["-p", buildDir, "--quiet", "--use-color=false", file], {
      stdio: ["ignore", "pipe", "pipe"],
    });
    let output = "";
    child.stdout.on("data", (chunk) => (output += chunk));
    child.stderr.on("data", (chunk) => (output += chunk));
    child.on("close", (status) => done({ status, output }));
  });
}

const pending = [...entries].filter(([file, entry]) => !existsSync(join(cleanDir, keyOf(file, entry))));
console.log(`clang-tidy: ${pending.length} of ${entries.size} files to check`);
const findings = new Set();
let failedRuns = 0;
async function worker() {
  for (let next = pending.shift(); next; next = pending.shift()) {
    const [file, entry] = next;
    const { status, output } = await tidy(file);
    const found = output.split("\n").filter((line) => FINDING.test(line));
    for (const line of found) findings.add(line);
    if (status === 0 && found.length === 0) writeFileSync(join(cleanDir, keyOf(file, entry)), "");
    else if (found.length === 0) {
      // It failed without a finding to show: show its output instead.
      failedRuns += 1;
      console.log(output);
    }
  }
}
await Promise.all(Array.from({ length: availableParallelism() }, worker));
for (const line of [...findings].sort()) console.log(line);
report(findings.size + failedRuns);
