// Adds up the JSON reports of vitest and the JUnit report of ctest into one
// closing line: "tests: N passed, N failed", after a line "lint: N problems"
// when linters left their counts (*.lint.json). Failed tests are named just
// above those lines, and so are tests that passed only on a retry, so a log's
// tail says what failed or wavered. Any failure or finding, or no passed test
// at all, exits 1.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2];
let passed = 0;
let failed = 0;
let skipped = 0;
let lintProblems = null;
const failures = [];
const retried = [];
// One line per failed test: where, which, and the first line of why.
const firstLine = (text) =>
  (text ?? "")
    .replace(/\x1b\[[0-9;]*m/g, "")
    .trim()
    .split("\n")[0]
    .slice(0, 240);
for (const file of readdirSync(dir)) {
  const text = readFileSync(join(dir, file), "utf8");
  if (file.endsWith(".lint.json")) {
    lintProblems = (lintProblems ?? 0) + JSON.parse(text).problems;
  } else if (file.endsWith(".json")) {
    const report = JSON.parse(text);
    passed += report.numPassedTests ?? 0;
    failed += report.numFailedTests ?? 0;
    skipped += (report.numPendingTests ?? 0) + (report.numTodoTests ?? 0);
    for (const suite of report.testResults ?? []) {
      const where = `${file.replace(/\.json$/, "")}: ${suite.name?.replace(`${process.cwd()}/`, "") ?? "?"}`;
      const failedTests = (suite.assertionResults ?? []).filter((test) => test.status === "failed");
      for (const test of failedTests) failures.push(`${where} › ${test.fullName} — ${firstLine(test.failureMessages?.[0])}`);
      if (failedTests.length === 0 && suite.status === "failed") failures.push(`${where} — ${firstLine(suite.message)}`);
    }
  } else if (file === "retried.txt") {
    for (const line of text.split("\n").filter(Boolean)) retried.push(line);
  } else if (file.endsWith(".xml")) {
    const suite = /<testsuite\b[^>]*>/.exec(text)?.[0] ?? "";
    const attr = (name) => Number(new RegExp(`\\b${name}="(\\d+)"`).exec(suite)?.[1] ?? 0);
    failed += attr("failures") + attr("errors");
    skipped += attr("skipped") + attr("disabled");
    passed += attr("tests") - attr("failures") - attr("errors") - attr("skipped") - attr("disabled");
    for (const [, attrs, body] of text.matchAll(/<testcase\b([^>]*?)(?:\/>|>([\s\S]*?)<\/testcase>)/g)) {
      if (body?.includes("<failure") || body?.includes("<error")) failures.push(`native: ${/\bname="([^"]*)"/.exec(attrs)?.[1] ?? "?"}`);
    }
  }
}
for (const line of retried) console.log(`passed on a retry: ${line}`);
for (const failure of failures) console.log(`failed: ${failure}`);
// The linters' count goes on a line of its own so the closing line keeps the plain form.
if (lintProblems !== null) console.log(`lint: ${lintProblems} problems`);
console.log(`tests: ${passed} passed, ${failed} failed` + (skipped ? `, ${skipped} skipped` : ""));
const testsRan = passed > 0 || lintProblems !== null;
process.exit(failed > 0 || lintProblems > 0 || !testsRan ? 1 : 0);
