// A vitest reporter that lists the tests which passed only on a retry, one
// "file › name (tries) — first error" line each, in the file named by
// VELKA_RETRIED_TESTS_FILE. The summary shows them, so a test that needed
// another try stays in sight, with what went wrong on the try that failed.
import { appendFileSync } from "node:fs";
import { relative } from "node:path";

export default class RetriesReporter {
  onTestCaseResult(testCase) {
    const file = process.env.VELKA_RETRIED_TESTS_FILE;
    const { flaky, retryCount } = testCase.diagnostic() ?? {};
    if (!file || !flaky) return;
    // A passed test's errors are those of its failed tries.
    const [error] = testCase.result().errors ?? [];
    const firstLine = error ? ` — ${`${error.name ?? "Error"}: ${error.message ?? ""}`.split("\n")[0]}` : "";
    appendFileSync(file, `${relative(process.cwd(), testCase.module.moduleId)} › ${testCase.fullName} (passed on try ${retryCount + 1})${firstLine}\n`);
  }
}
