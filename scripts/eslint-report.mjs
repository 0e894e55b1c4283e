// Runs ESLint over the TypeScript trees, prints its findings and, given a
// file, writes their count there for the closing summary. Exits 1 on any
// finding, warnings included.
//   node scripts/eslint-report.mjs [COUNT_FILE]
import { writeFileSync } from "node:fs";
import { ESLint } from "eslint";

const eslint = new ESLint();
const results = await eslint.lintFiles(["page", "e2e", "tools/devstack", "config"]);
const formatter = await eslint.loadFormatter("stylish");
process.stdout.write(await formatter.format(results));
const problems = results.reduce((sum, result) => sum + result.errorCount + result.warningCount, 0);
if (process.argv[2]) writeFileSync(process.argv[2], JSON.stringify({ linter: "eslint", problems }));
process.exit(problems > 0 ? 1 : 0);
