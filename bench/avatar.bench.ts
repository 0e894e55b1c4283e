// Frames per second of the avatar in the real binary (Xvfb, software GL),
// and the app's total PSS with the avatar shown. Prints figures; never
// fails on timing. Needs the devstack (for signing in).
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchApp } from "../e2e/harness/app";
import { signInAsDemo } from "../e2e/harness/sign-in";
import { totalPssKiB } from "./process-memory";

const SECONDS = Number(process.env.BENCH_SECONDS ?? 5);

// Display frames the page gets in SECONDS, per second.
const FRAMES_PER_SECOND = `new Promise((resolve) => {
  let frames = 0;
  const start = performance.now();
  const tick = (now) => {
    frames += 1;
    if (now - start < ${SECONDS * 1000}) requestAnimationFrame(tick);
    else resolve(frames / ((now - start) / 1000));
  };
  requestAnimationFrame(tick);
})`;

await fetch("http://127.0.0.1:8790/reset", { method: "POST" });
const configHome = mkdtempSync(join(tmpdir(), "velka-avatar-bench-"));
const app = await launchApp({ env: { XDG_CONFIG_HOME: configHome } });
try {
  await app.page.waitFor("!!document.querySelector('input[type=password]')");
  await new Promise((r) => setTimeout(r, 2000));
  const loginPssMiB = totalPssKiB(app.process.child.pid!) / 1024;
  await signInAsDemo(app);
  await app.page.waitFor("window.__velkaAvatar?.().modelPath", 30000);
  await new Promise((r) => setTimeout(r, 2000));
  const { value: idleFps } = await app.page.evaluate<number>(FRAMES_PER_SECOND);
  const pssMiB = totalPssKiB(app.process.child.pid!) / 1024;
  console.log(`avatar: idle ${idleFps!.toFixed(1)} fps over ${SECONDS} s (default character, 960 × 600 window)`);
  console.log(
    `memory: PSS of the app and its web processes with the avatar shown ${pssMiB.toFixed(1)} MiB (target < 450); ` +
      `on the login screen of the same run ${loginPssMiB.toFixed(1)} MiB`,
  );
} finally {
  await app.close();
  rmSync(configHome, { recursive: true, force: true });
}
