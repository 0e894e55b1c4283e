// Frames per second of the avatar in the real binary (Xvfb, software GL),
// idle and while a synthesized reply plays and moves the mouth, and the
// app's total PSS with the avatar shown and voice capture off (the voice
// bench measures it with capture). Prints figures; never fails on timing.
// Needs the devstack (for signing in); starts its own sound server.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchApp } from "../e2e/harness/app";
import { DEMO, resetDevstack, signInByEmail } from "../e2e/harness/signed-in";
import { startSoundServer } from "../e2e/harness/sound-server";
import { synthesize } from "../tools/devstack/src/speech";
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

// Plays a reply the way the conversation does (the talk state drives the
// mouth) and counts display frames while it plays.
const SPEAKING_FRAMES_PER_SECOND = (wavBase64: string) => `(async () => {
  const speech = window.velkaSpeech;
  if (!speech) return null;
  const { incTalking, decTalking, setMouth } = speech.talkState.getState();
  speech.settings.setState({ voiceVolume: 1, isMuted: false });
  let started = false;
  await speech.playSpeech({ audioBase64: "${wavBase64}", audioMimeType: "audio/wav" }, {
    onStart: () => { started = true; incTalking(); },
    onEnd: decTalking,
    onMouth: setMouth,
  });
  if (!started) await new Promise((resolve) => setTimeout(resolve, 500));
  if (!started) return null;
  const fps = await ${FRAMES_PER_SECOND};
  speech.stopSpeech();
  return fps;
})()`;

await resetDevstack();
const configHome = mkdtempSync(join(process.env.VELKA_TEST_SESSION_DIR ?? tmpdir(), "velka-avatar-bench-"));
const sound = await startSoundServer(join(configHome, "sound"));
const app = await launchApp({ env: { XDG_CONFIG_HOME: configHome, ...sound.env } });
try {
  await app.page.waitFor("!!document.querySelector('input[type=password]')");
  await new Promise((r) => setTimeout(r, 2000));
  const loginPssMiB = totalPssKiB(app.process.child.pid!) / 1024;
  // Voice capture off: the avatar's own cost.
  await app.page.evaluate("window.velkaSpeech.settings.setState({ micEnabled: false })");
  await signInByEmail(app, DEMO.email, DEMO.password);
  await app.page.waitFor("window.__velkaAvatar?.().modelPath", 30000);
  await new Promise((r) => setTimeout(r, 2000));
  const { value: idleFps } = await app.page.evaluate<number>(FRAMES_PER_SECOND);
  const pssMiB = totalPssKiB(app.process.child.pid!) / 1024;
  const spoken = await synthesize("こんにちは、きょうも いい てんき だね。".repeat(4));
  if ("error" in spoken) throw new Error(spoken.error);
  const speaking = await app.page.evaluate<number | null>(SPEAKING_FRAMES_PER_SECOND(spoken.wav.toString("base64")));
  if (speaking.error) throw new Error(`speaking: ${JSON.stringify(speaking.error)}`);
  const speakingFps = speaking.value;

  console.log(`avatar: idle ${idleFps!.toFixed(1)} fps over ${SECONDS} s (default character, 960 × 600 window, software GL)`);
  console.log(
    "avatar: speaking " +
      (speakingFps
        ? `${speakingFps.toFixed(1)} fps, ratio to idle ${(speakingFps / idleFps!).toFixed(2)}`
        : "not measured (no reply playback or no audio output)"),
  );
  console.log(`memory: PSS on the login screen ${loginPssMiB.toFixed(1)} MiB (app and its web processes)`);
  console.log(`memory: PSS with the avatar shown ${pssMiB.toFixed(1)} MiB (target < 450)`);
} finally {
  await app.close();
  await sound.stop();
  rmSync(configHome, { recursive: true, force: true });
}
