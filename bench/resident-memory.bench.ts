// What the app takes as a resident program, stage by stage, with the web
// view's compositing set as the argument says ("on", "off", or "auto" for the
// app's own choice): total PSS of the app and its web processes and its
// anonymous part on the login screen, with the avatar, with voice capture and
// spoken replies, with voice switched off again, and after character changes
// (the replaced models' memory given back), each the mean of a half minute's
// samples with their range and the CPU the processes took; and the avatar's frames
// per second, idle and while a reply moves its mouth. Prints figures; never
// fails on timing. Needs the devstack (for signing in); starts its own sound server.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchApp, type RunningApp } from "../e2e/harness/app";
import { recordTalk, spokenOnce } from "../e2e/harness/conversation";
import { waitUntil } from "../e2e/harness/processes";
import { speech } from "../e2e/harness/reply-playback";
import { DEMO, resetDevstack, signInByEmail } from "../e2e/harness/signed-in";
import { startSoundServer } from "../e2e/harness/sound-server";
import { pssOver, pssWindowLine, type Pss } from "./process-memory";

const SECONDS = Number(process.env.BENCH_SECONDS ?? 5);
// Long enough for the full collection that a replaced model asks for, 2 s on, to have run and given its memory back.
const SETTLE_MS = 6000;
// Each stage's figure is a mean over this many seconds, several of the collector's cycles.
const WINDOW_S = 30;
const compositing = process.argv[2] ?? "auto";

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

const settle = (ms = SETTLE_MS) => new Promise((r) => setTimeout(r, ms));

// Picks a character in the settings as a user does and waits for its model.
async function showCharacter(app: RunningApp, id: string): Promise<void> {
  await app.page.click("[role=tab][aria-label=Settings]");
  await app.page.waitFor("document.querySelectorAll('input[name=characterType]').length === 3");
  await app.page.click(`input[value=${id}]`);
  await app.page.click("[role=tab][aria-label=Home]");
  await app.page.waitFor(`window.__velkaAvatar?.().modelPath?.includes("/${id}/")`, 30000);
}

await resetDevstack();
const dir = mkdtempSync(join(process.env.VELKA_TEST_SESSION_DIR ?? tmpdir(), "velka-resident-bench-"));
const sound = await startSoundServer(join(dir, "sound"));
const app = await launchApp({
  env: {
    ...sound.env,
    XDG_CONFIG_HOME: join(dir, "config"),
    XDG_DATA_HOME: join(dir, "data"),
    XDG_CACHE_HOME: join(dir, "cache"),
    ...(compositing === "auto" ? {} : { VELKA_COMPOSITING: compositing }),
  },
});
const pid = app.process.child.pid!;
const label = `compositing ${compositing}`;
try {
  const chosen = /\[webview\] accelerated compositing .*/.exec(app.process.output())?.[0] ?? "no compositing line logged";
  console.log(`${label}: the app logged "${chosen}"`);
  await app.page.waitFor("!!document.querySelector('input[type=password]')");
  await settle(3000);
  console.log(pssWindowLine(`memory (${label}): login screen, idle`, await pssOver(pid, WINDOW_S)));

  // Voice capture off: the avatar's own cost.
  await app.page.evaluate("window.velkaSpeech.settings.setState({ micEnabled: false })");
  await signInByEmail(app, DEMO.email, DEMO.password);
  await app.page.waitFor("window.__velkaAvatar?.().modelPath", 30000);
  await settle(2000);
  const { value: idleFps } = await app.page.evaluate<number>(FRAMES_PER_SECOND);
  console.log(pssWindowLine(`memory (${label}): avatar shown`, await pssOver(pid, WINDOW_S)));
  const spoken = await speech("こんにちは、きょうも いい てんき だね。".repeat(4));
  const speaking = await app.page.evaluate<number | null>(SPEAKING_FRAMES_PER_SECOND(spoken.toString("base64")));
  if (speaking.error) throw new Error(`speaking: ${JSON.stringify(speaking.error)}`);
  const speakingFps = speaking.value;
  console.log(`avatar (${label}): idle ${idleFps!.toFixed(1)} fps over ${SECONDS} s (default character, 960 × 600 window, device pixel ratio 1)`);
  console.log(
    `avatar (${label}): speaking ` +
      (speakingFps
        ? `${speakingFps.toFixed(1)} fps, ratio to idle ${(speakingFps / idleFps!).toFixed(2)}`
        : "not measured (no reply playback or no audio output)"),
  );

  await app.page.evaluate("window.velkaSpeech.settings.setState({ micEnabled: true })");
  await sound.microphoneOpened();
  await recordTalk(app);
  const sentence = join(dir, "sentence.wav");
  execFileSync("espeak-ng", ["-v", "ja", "-s", "140", "-w", sentence, "きょうは いい てんき ですね、さんぽに いきましょう。"]);
  for (let reply = 0; reply < 2; reply += 1) {
    execFileSync("paplay", ["--device=microphone_feed", sentence], { env: { ...process.env, ...sound.env } });
    await spokenOnce(app);
  }
  console.log(pssWindowLine(`memory (${label}): avatar and voice capture, two replies spoken`, await pssOver(pid, WINDOW_S)));

  // What voice leaves behind is freed at the collector's next cycles; the
  // stage's figure is the second half minute after switching off.
  await app.page.evaluate("window.velkaSpeech.settings.setState({ micEnabled: false })");
  await waitUntil(() => sound.microphoneReaders().length === 0, "the app to close the microphone");
  console.log(pssWindowLine(`memory (${label}): voice switched off again, first ${WINDOW_S} s`, await pssOver(pid, WINDOW_S)));
  const voiceOff = await pssOver(pid, WINDOW_S);
  console.log(pssWindowLine(`memory (${label}): voice switched off again, ${WINDOW_S}–${2 * WINDOW_S} s later`, voiceOff));

  // After the voice stages, which the character changes would otherwise weigh on.
  const shownFirst = await app.page.evaluate<string>("window.__velkaAvatar().modelPath");
  const first = /\/live2d\/(\w+)\//.exec(shownFirst.value ?? "")?.[1] ?? "kaede";
  // The first round brings one-time costs (heap high-water marks, shader
  // programs); a second one grows only by what replaced models keep.
  const rounds: Pss[] = [];
  for (let round = 1; round <= 2; round += 1) {
    for (const id of ["haru", "mao", first]) await showCharacter(app, id);
    await settle();
    const after = await pssOver(pid, WINDOW_S);
    rounds.push(after.mean);
    console.log(pssWindowLine(`memory (${label}): avatar after changing to haru, mao and back to ${first}, round ${round}`, after));
  }
  const kept = (rounds[1].anonKiB - rounds[0].anonKiB) / 1024;
  console.log(
    `memory (${label}): Pss_Anon kept by the second round's replaced models ${kept.toFixed(1)} MiB (first round ${((rounds[0].anonKiB - voiceOff.mean.anonKiB) / 1024).toFixed(1)} MiB)`,
  );
} finally {
  await app.close();
  await sound.stop();
  rmSync(dir, { recursive: true, force: true });
}
