// The app's echo canceller on a private sound server whose speakers feed its
// microphone: the level of the app's own voice in what the microphone gives
// the page, with and without the canceller, and the latency the canceller
// adds to the capture path. Prints figures; never fails on them.
import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { start, waitUntil } from "../e2e/harness/processes";
import { speech } from "../e2e/harness/reply-playback";
import { recordDevice, startSoundServer } from "../e2e/harness/sound-server";

const buildDir = resolve(process.argv[2] ?? "build");
const dir = mkdtempSync(join(process.env.VELKA_TEST_SESSION_DIR ?? tmpdir(), "echo-bench-"));
const sound = await startSoundServer(join(dir, "sound"));
sound.feedSpeakersIntoMicrophone();
const pactl = (...args: string[]) => execFileSync("pactl", args, { env: { ...process.env, ...sound.env } }).toString();

const replyFile = join(dir, "reply.wav");
writeFileSync(replyFile, await speech("こんにちは、きょうも いい てんき だね。さんぽに いこうか。それとも おうちで ゆっくり ほんを よもうか。"));

const home = join(dir, "home");
const app = start(join(buildDir, "velka-chat"), [], {
  ...process.env,
  ...sound.env,
  XDG_CONFIG_HOME: join(home, "config"),
  XDG_DATA_HOME: join(home, "data"),
  XDG_CACHE_HOME: join(home, "cache"),
});

function dbfs(samples: Float32Array): number {
  let sum = 0;
  for (const sample of samples) sum += sample * sample;
  return 10 * Math.log10(sum / Math.max(1, samples.length) + 1e-20);
}

// The reply played into `sink` while `source` is recorded: the echo's level, dBFS.
async function echoLevel(sink: string, source: string): Promise<number> {
  const recording = await recordDevice(sound.env, source);
  execFileSync("paplay", [`--device=${sink}`, replyFile], { env: { ...process.env, ...sound.env } });
  return dbfs(await recording.stop());
}

// The source's latency as the server reports it while it is recorded, in ms.
async function reportedLatencyMs(source: string): Promise<number> {
  const recording = await recordDevice(sound.env, source);
  await new Promise((r) => setTimeout(r, 1000));
  const block =
    pactl("list", "sources")
      .split(/\n(?=Source #)/)
      .find((b) => b.includes(`Name: ${source}\n`)) ?? "";
  await recording.stop();
  const latency = /Latency: (\d+) usec/.exec(block);
  if (!latency) throw new Error(`no latency reported for ${source}`);
  return Number(latency[1]) / 1000;
}

try {
  await waitUntil(() => sound.modules("module-echo-cancel").length === 1, "the app's canceller");
  const args = sound.modules("module-echo-cancel")[0];
  const sink = /sink_name="([^"]+)"/.exec(args)![1];
  const source = /source_name="([^"]+)"/.exec(args)![1];
  const without = await echoLevel("speakers", "microphone");
  const first = await echoLevel(sink, source);
  const adapted = await echoLevel(sink, source); // the canceller has heard this room before
  const plainMs = await reportedLatencyMs("microphone");
  const cancelledMs = await reportedLatencyMs(source);
  console.log(
    `echo-cancel: own voice in the microphone ${without.toFixed(1)} dBFS without the canceller, ` +
      `${first.toFixed(1)} dBFS with it on the first reply (${(without - first).toFixed(1)} dB less), ` +
      `${adapted.toFixed(1)} dBFS on the next (${(without - adapted).toFixed(1)} dB less); ` +
      `capture latency ${plainMs.toFixed(1)} ms plain, ${cancelledMs.toFixed(1)} ms through the canceller ` +
      `(+${(cancelledMs - plainMs).toFixed(1)} ms, as the server reports it)`,
  );
} finally {
  await app.stop();
  await sound.stop();
}
