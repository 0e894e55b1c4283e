// Checks that the C++ files git knows are formatted as .clang-format says,
// prints what differs and, given a file, writes the number of places that
// differ there for the closing summary. Exits 1 on any.
//   node scripts/clang-format-report.mjs [COUNT_FILE]
import { execFileSync, spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { resolve } from "node:path";

const CLANG_FORMAT = "clang-format";
const FINDING = /^\S+:\d+:\d+: error: /;

const repo = resolve(import.meta.dirname, "..");
const countFile = process.argv[2];

function report(problems) {
  console.log(`clang-format: ${problems} findings`);
  if (countFile) writeFileSync(countFile, JSON.stringify({ linter: "clang-format", problems }));
  process.exit(problems > 0 ? 1 : 0);
}

const files = execFileSync("git", ["ls-files", "*.cpp", "*.h"], { cwd: repo, encoding: "utf8" })
  .split("\n")
  .filter(Boolean);
const run = spawnSync(CLANG_FORMAT, ["--dry-run", "--Werror", ...files], {
  cwd: repo,
  encoding: "utf8",
  maxBuffer: 64 * 1024 * 1024,
});
if (run.error) {
  console.error(`${CLANG_FORMAT} did not run: ${run.error.message}`);
  report(1);
}
process.stdout.write(run.stderr);
const findings = run.stderr.split("\n").filter((line) => FINDING.test(line)).length;
// A failure that names no place (a file it cannot read) still counts.
report(findings > 0 || run.status === 0 ? findings : 1);
