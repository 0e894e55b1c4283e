// The neural voice detector inside the real binary's web view: the model's
// mean run time per 32 ms frame as a real-time factor (target under 0.05)
// beside the bare model in a plain web view, and the app's PSS while voice
// capture runs and once it is switched off again. Prints figures; never fails on timing.
import { execFile, execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { launchApp } from "../e2e/harness/app";
import { waitUntil } from "../e2e/harness/processes";
import { DEMO, resetDevstack, signInByEmail } from "../e2e/harness/signed-in";
import { startSoundServer } from "../e2e/harness/sound-server";
import { totalPssKiB } from "./process-memory";
import { vadFloor } from "./vad-floor";

const FRAME_MS = 32;
const TIMING_LINE = /\[timing\] vad\.model\.run ([\d.]+)ms per frame over (\d+) frames/g;

const LISTENING = "音声入力オン: 聞き取り中 (クリックでオフ)";
/** Time for the web process to let go of what capture held. */
const SETTLE_MS = 8000;

const buildDir = resolve(process.argv[2] ?? "build");
const floor = await vadFloor(buildDir);
const dir = mkdtempSync(join(process.env.VELKA_TEST_SESSION_DIR ?? tmpdir(), "voice-bench-"));
const sound = await startSoundServer(join(dir, "sound"));
await resetDevstack();
const app = await launchApp({
  binary: join(buildDir, "velka-chat"),
  env: { ...sound.env, XDG_CONFIG_HOME: join(dir, "config"), XDG_DATA_HOME: join(dir, "data"), XDG_CACHE_HOME: join(dir, "cache") },
});
try {
  await signInByEmail(app, DEMO.email, DEMO.password);
  await waitUntil(() => sound.microphoneReaders().length === 1, "the app to open the microphone");
  const speech = join(dir, "speech.wav");
  execFileSync("espeak-ng", ["-v", "ja", "-w", speech, "きょうはいいてんきですね、さんぽにいきましょう。".repeat(6)]);
  // Speech into the microphone until two timing lines (1000 frames, about 32 s) have come.
  const deadline = Date.now() + 120_000;
  while ([...app.process.output().matchAll(TIMING_LINE)].length < 2) {
    if (Date.now() > deadline) throw new Error(`no model timing from the app:\n${app.process.output()}`);
    // Played without blocking, so that the app's output keeps being read.
    await promisify(execFile)("paplay", ["--device=microphone_feed", speech], { env: { ...process.env, ...sound.env } });
  }
  const pssKiB = totalPssKiB(app.process.child.pid!);
  // Switched off between utterances, as a user would.
  const voiceButton = `form button[aria-label=${JSON.stringify(LISTENING)}]`;
  await app.page.waitFor(`document.querySelector(${JSON.stringify(voiceButton)}) !== null`);
  await app.page.click(voiceButton);
  await waitUntil(() => sound.microphoneReaders().length === 0, "the app to close the microphone");
  await new Promise((settled) => setTimeout(settled, SETTLE_MS));
  const offPssKiB = totalPssKiB(app.process.child.pid!);
  const runs = [...app.process.output().matchAll(TIMING_LINE)].map((match) => Number(match[1]));
  for (const ms of runs) console.log(`voice: model run ${ms.toFixed(3)} ms per ${FRAME_MS} ms frame, real-time factor ${(ms / FRAME_MS).toFixed(4)}`);
  const bare = floor.get("probability")!;
  console.log(`voice: floor, the bare model in a plain WebKitGTK page ${bare.toFixed(3)} ms per frame, real-time factor ${(bare / FRAME_MS).toFixed(4)}`);
  console.log(
    `voice: of the floor, the runtime's run ${floor.get("session.run")?.toFixed(3)} ms (tensors made once), an empty await ${floor.get("empty await")?.toFixed(3)} ms`,
  );
  console.log(`memory: PSS of the app and its web processes with voice capture running ${(pssKiB / 1024).toFixed(1)} MiB`);
  console.log(`memory: PSS of the app and its web processes with voice switched off again ${(offPssKiB / 1024).toFixed(1)} MiB`);
} finally {
  await app.close();
  await sound.stop();
}
