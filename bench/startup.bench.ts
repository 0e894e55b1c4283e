// Cold start of the app to its page's load event, beside a bare WebKitGTK
// window loading an empty page built by the same tool chain, and the app's
// total PSS when idle. Prints figures; never fails on timing.
import { execFileSync } from "node:child_process";
import { resolve } from "node:path";
import { launchApp } from "../e2e/harness/app";
import { start } from "../e2e/harness/processes";
import { totalPssKiB } from "./process-memory";

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const buildDir = resolve(process.argv[2] ?? "build");

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function appStartMs(): Promise<{ ms: number; pssKiB?: number; compositing?: string }> {
  const spawnedAt = Date.now();
  const app = await launchApp();
  try {
    await app.page.waitFor("performance.timing.loadEventEnd > 0");
    const loadedAt = await app.page.execute<number>("return performance.timing.loadEventEnd");
    const compositing = /\[webview\] accelerated compositing .*/.exec(app.process.output())?.[0];
    return { ms: loadedAt - spawnedAt, pssKiB: await idlePss(app.process.child.pid!), compositing };
  } finally {
    await app.close();
  }
}

async function bareStartMs(pageDir: string): Promise<number> {
  const spawnedAt = Date.now();
  const bare = start(resolve(buildDir, "bench/bare_webview_bench"), [`file://${pageDir}/index.html`]);
  await bare.exited;
  const loaded = /loaded (\d+)/.exec(bare.output());
  if (!loaded) throw new Error(`bare web view did not load:\n${bare.output()}`);
  return Number(loaded[1]) - spawnedAt;
}

async function idlePss(pid: number): Promise<number> {
  await new Promise((r) => setTimeout(r, 3000));
  return totalPssKiB(pid);
}

const emptyDist = resolve(buildDir, "bench-empty-page");
execFileSync("npx", ["vite", "build", "--config", "bench/empty-page.vite.config.ts", "--outDir", emptyDist], {
  stdio: "ignore",
});

const app: number[] = [];
const bare: number[] = [];
const pss: number[] = [];
let compositing: string | undefined;
await bareStartMs(emptyDist); // warm the disk cache for both
for (let i = 0; i < RUNS; i += 1) {
  const run = await appStartMs();
  app.push(run.ms);
  if (run.pssKiB) pss.push(run.pssKiB);
  compositing ??= run.compositing;
  bare.push(await bareStartMs(emptyDist));
}
console.log(`startup: app to its page loaded, median ${median(app)} ms (runs ${app.join(" ")})`);
console.log(`startup: bare WebKitGTK window to an empty page loaded, median ${median(bare)} ms (runs ${bare.join(" ")})`);
console.log(`startup: ratio app / bare ${(median(app) / median(bare)).toFixed(2)} (${RUNS} alternating runs each)`);
console.log(`startup: the app's own compositing choice: ${compositing ?? "not logged"}`);
console.log(`memory: PSS idle (login screen, app and its web processes), median ${(median(pss) / 1024).toFixed(1)} MiB`);
