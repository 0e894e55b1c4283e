// Checks that the files git knows are formatted as the repository's
// formatters say: C++ by clang-format (.clang-format), TypeScript and
// JavaScript by Prettier (.prettierrc.json). Prints what differs and, given a
// file, writes the number of findings there for the closing summary. Exits 1
// on any.
//   node scripts/format-report.mjs [COUNT_FILE]
import { execFileSync, spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { resolve } from "node:path";

const repo = resolve(import.meta.dirname, "..");
const countFile = process.argv[2];

const tracked = (...patterns) =>
  execFileSync("git", ["ls-files", ...patterns], { cwd: repo, encoding: "utf8" })
    .split("\n")
    .filter(Boolean);

// Runs one formatter's check; answers its findings (a run that names no place
// but fails, such as a file it cannot read, still counts as one).
function check(name, command, args, finding) {
  const run = spawnSync(command, args, { cwd: repo, encoding: "utf8", maxBuffer: 64 * 1024 * 1024 });
  if (run.error) {
    console.error(`${name} did not run: ${run.error.message}`);
    return 1;
  }
  const output = run.stdout + run.stderr;
  process.stdout.write(output);
  const findings = output.split("\n").filter((line) => finding.test(line)).length;
  return findings > 0 || run.status === 0 ? findings : 1;
}

const problems =
  check("clang-format", "clang-format", ["--dry-run", "--Werror", ...tracked("*.cpp", "*.h")], /^\S+:\d+:\d+: error: /) +
  check("prettier", resolve(repo, "node_modules/.bin/prettier"), ["--check", ...tracked("*.ts", "*.tsx", "*.js", "*.mjs")], /^\[warn\] (?!Code style issues)/);

console.log(`formatting: ${problems} findings`);
if (countFile) writeFileSync(countFile, JSON.stringify({ linter: "format", problems }));
process.exit(problems > 0 ? 1 : 0);
