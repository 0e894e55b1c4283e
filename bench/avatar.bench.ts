// Frames per second of the avatar in the real binary (Xvfb, software GL),
// idle and while a sound plays through a spectrum analyser read every frame
// (the work the lip sync adds), and the app's total PSS with the avatar shown. Prints figures; never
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

// A voice-like test sound: a 220 Hz tone with harmonics, switched on and off
// like syllables, as 16-bit mono WAV.
function syllablesWav(seconds: number): string {
  const rate = 24000;
  const samples = rate * seconds;
  const wav = Buffer.alloc(44 + samples * 2);
  wav.write("RIFF", 0);
  wav.writeUInt32LE(36 + samples * 2, 4);
  wav.write("WAVEfmt ", 8);
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(rate, 24);
  wav.writeUInt32LE(rate * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write("data", 36);
  wav.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i += 1) {
    const t = i / rate;
    const on = Math.floor(t * 6) % 3 !== 2 ? 1 : 0;
    const v = on * (0.5 * Math.sin(2 * Math.PI * 220 * t) + 0.3 * Math.sin(2 * Math.PI * 660 * t) + 0.2 * Math.sin(2 * Math.PI * 1320 * t));
    wav.writeInt16LE(Math.round(v * 12000), 44 + i * 2);
  }
  return wav.toString("base64");
}

// Plays the sound through an analyser read on every display frame, as the
// lip sync does while a reply plays, and counts frames meanwhile.
const SPEAKING_FRAMES_PER_SECOND = (wavBase64: string) => `(async () => {
  const audio = new Audio("data:audio/wav;base64,${wavBase64}");
  const context = new AudioContext();
  const analyser = context.createAnalyser();
  analyser.fftSize = 2048;
  context.createMediaElementSource(audio).connect(analyser);
  analyser.connect(context.destination);
  const bins = new Uint8Array(analyser.frequencyBinCount);
  let reading = true;
  const read = () => { analyser.getByteFrequencyData(bins); if (reading) requestAnimationFrame(read); };
  // Without a sound server playback never starts.
  const started = await Promise.race([
    context.resume().then(() => audio.play()).then(() => true),
    new Promise((resolve) => setTimeout(() => resolve(false), 3000)),
  ]);
  if (!started) return null;
  requestAnimationFrame(read);
  const fps = await ${FRAMES_PER_SECOND};
  reading = false;
  audio.pause();
  await context.close();
  return fps;
})()`;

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
  const speaking = await app.page.evaluate<number | null>(SPEAKING_FRAMES_PER_SECOND(syllablesWav(SECONDS + 2)));
  if (speaking.error) throw new Error(`speaking: ${JSON.stringify(speaking.error)}`);
  const speakingFps = speaking.value;
  console.log(
    `avatar: idle ${idleFps!.toFixed(1)} fps, speaking ` +
      (speakingFps ? `${speakingFps.toFixed(1)} fps (ratio ${(speakingFps / idleFps!).toFixed(2)})` : "not measured (no audio output)") +
      ` over ${SECONDS} s each (default character, 960 × 600 window, software GL)`,
  );
  console.log(
    `memory: PSS of the app and its web processes with the avatar shown ${pssMiB.toFixed(1)} MiB (target < 450); ` +
      `on the login screen of the same run ${loginPssMiB.toFixed(1)} MiB`,
  );
} finally {
  await app.close();
  rmSync(configHome, { recursive: true, force: true });
}
