// Adds up the JSON reports of vitest and the JUnit report of ctest into one
// closing line: "tests: N passed, N failed", after a line "lint: N problems"
// when linters left their counts (*.lint.json). Any failure or finding, or no
// passed test at all, exits 1.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2];
let passed = 0;
let failed = 0;
let skipped = 0;
let lintProblems = null;
for (const file of readdirSync(dir)) {
  const text = readFileSync(join(dir, file), "utf8");
  if (file.endsWith(".lint.json")) {
    lintProblems = (lintProblems ?? 0) + JSON.parse(text).problems;
  } else if (file.endsWith(".json")) {
    const report = JSON.parse(text);
    passed += report.numPassedTests ?? 0;
    failed += report.numFailedTests ?? 0;
    skipped += (report.numPendingTests ?? 0) + (report.numTodoTests ?? 0);
  } else if (file.endsWith(".xml")) {
    const suite = /<testsuite\b[^>]*>/.exec(text)?.[0] ?? "";
    const attr = (name) => Number(new RegExp(`\\b${name}="(\\d+)"`).exec(suite)?.[1] ?? 0);
    failed += attr("failures") + attr("errors");
    skipped += attr("skipped") + attr("disabled");
    passed += attr("tests") - attr("failures") - attr("errors") - attr("skipped") - attr("disabled");
  }
}
// The linters' count goes on a line of its own so the closing line keeps the plain form.
if (lintProblems !== null) console.log(`lint: ${lintProblems} problems`);
console.log(`tests: ${passed} passed, ${failed} failed` + (skipped ? `, ${skipped} skipped` : ""));
const testsRan = passed > 0 || lintProblems !== null;
process.exit(failed > 0 || lintProblems > 0 || !testsRan ? 1 : 0);
