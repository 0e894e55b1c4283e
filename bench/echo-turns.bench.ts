// Turn-taking with the speakers heard by the microphone, on the real binary
// and a private sound server (VELKA_SOUND_SERVER: pulseaudio or pipewire):
// how often a fresh app's first reply stops itself, how often the user's
// barge-in stops a reply with the echo as loud as the user or 6 dB louder,
// and how often a settled app's reply stops with nobody speaking. Prints
// rates and per-run detail; never fails on them. Needs the devstack.
//   bench/echo-turns.bench.ts [BUILD_DIR | BINARY]   (VELKA_ECHO_RUNS runs per case, 20 by default)
import { execFileSync } from "node:child_process";
import { mkdtempSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { APP_BINARY, launchApp, type RunningApp } from "../e2e/harness/app";
import { backendRequests } from "../e2e/harness/conversation";
import { playReply, replyOf, speech, type Playback } from "../e2e/harness/reply-playback";
import { control, DEMO, resetDevstack, signInByEmail } from "../e2e/harness/signed-in";
import { soundServerKind } from "../e2e/harness/sound-daemons";
import { recordDevice, startSoundServer } from "../e2e/harness/sound-server";
import { parseWav } from "../tools/devstack/src/speech";
import { speechLevelDb, wavSpeechLevelDb } from "./speech-level";

const RUNS = Number(process.env.VELKA_ECHO_RUNS ?? 20);
const USER_STARTS_AT_MS = 800;
// Longer than any utterance's tail, so that each run starts in silence.
const QUIET_GAP_MS = 2000;
// Time for an utterance heard during a run to be transcribed and sent.
const SEND_WAIT_MS = 2000;

const target = resolve(process.argv[2] ?? APP_BINARY);
const binary = statSync(target).isDirectory() ? join(target, "velka-chat") : target;
const dir = mkdtempSync(join(process.env.VELKA_TEST_SESSION_DIR ?? tmpdir(), "echo-turns-"));
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const messagesSent = async () => (await backendRequests("/api/respond/manual")).length;

const replyWav = await speech("こんにちは、きょうも いい てんき だね。さんぽに いこうか。それとも おうちで ゆっくり ほんを よもうか。");
const reply = replyOf(replyWav);
const replyMs = parseWav(replyWav)!.durationMs;
const replyFile = join(dir, "reply.wav");
writeFileSync(replyFile, replyWav);
const userWav = await speech("ねえ、ちょっと まって。ききたい ことが あるんだ。");
const userPlain = join(dir, "user.wav");
writeFileSync(userPlain, userWav);
// The speakers reach the microphone unchanged, so the user's level against
// the echo is set exactly by scaling the user's recording against the reply's.
function userAt(echoOverUserDb: number): string {
  const file = join(dir, `user-${echoOverUserDb}dB.wav`);
  const gainDb = wavSpeechLevelDb(replyWav) - echoOverUserDb - wavSpeechLevelDb(userWav);
  execFileSync("sox", [userPlain, file, "vol", `${gainDb.toFixed(2)}dB`]);
  return file;
}

const sound = await startSoundServer(join(dir, "sound")).catch((error: unknown) => {
  // A machine without a working PipeWire gets no figures, not a failure.
  console.log(`echo turns: ${soundServerKind()}: skipped, the sound server did not start: ${String(error).split("\n")[0]}`);
  process.exit(0);
});
sound.feedSpeakersIntoMicrophone(100);
// What the microphone hears of what the speakers play (recorded at 16 kHz): 0 dB when fed unchanged.
async function echoGainDb(): Promise<number> {
  const speakers = await recordDevice(sound.env, "speakers.monitor");
  const microphone = await recordDevice(sound.env, "microphone");
  await sound.play(replyFile, "speakers");
  return speechLevelDb(await microphone.stop(), 16000) - speechLevelDb(await speakers.stop(), 16000);
}
const serverName = /Server Name: (.*)/.exec(execFileSync("pactl", ["info"], { env: { ...process.env, ...sound.env } }).toString())?.[1];
console.log(
  `echo turns: ${sound.kind} (${serverName}), ${RUNS} runs per case, reply ${replyMs} ms, echo fed at ${(await echoGainDb()).toFixed(1)} dB, ${binary}`,
);

// Signed out with a fresh home, signed in with the demo account, listening.
async function freshApp(): Promise<RunningApp> {
  const home = mkdtempSync(join(dir, "home-"));
  await resetDevstack();
  // Answers to what the app sends are not spoken: they would be echo of their own.
  await control("/scripts/manual", { method: "PUT", body: Array.from({ length: 4 * RUNS }, () => ({ audio: "none" })) });
  const app = await launchApp({
    binary,
    env: { ...sound.env, XDG_CONFIG_HOME: join(home, "config"), XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache") },
  });
  try {
    await signInByEmail(app, DEMO.email, DEMO.password);
    await sound.microphoneOpened();
    return app;
  } catch (error) {
    await app.close();
    throw error;
  }
}

const detail = (playback: Playback, sent: number) =>
  `played ${Math.round(playback.playedMs)}/${replyMs} ms, utterances at [${playback.utterancesAtMs.map(Math.round).join(", ")}] ms, messages sent ${sent}`;
const stoppedEarly = (playback: Playback) => playback.playedMs < replyMs - 200;
const stoppedWellBefore = (playback: Playback) => playback.playedMs < replyMs - 1000;

interface Tally {
  label: string;
  hits: number;
  runs: number;
  sent: number;
}
const tally = (label: string): Tally => ({ label, hits: 0, runs: 0, sent: 0 });

// Fresh first replies: a new app each run, its canceller new to the room.
const selfInterrupts = tally("self-interrupts on a fresh first reply");
for (let run = 1; run <= RUNS; run += 1) {
  let app: RunningApp | undefined;
  try {
    app = await freshApp();
    const playback = await playReply(app, reply);
    await sleep(SEND_WAIT_MS);
    const sent = await messagesSent();
    selfInterrupts.runs += 1;
    selfInterrupts.sent += sent;
    if (stoppedEarly(playback)) selfInterrupts.hits += 1;
    console.log(`  fresh first reply ${run}: ${stoppedEarly(playback) ? "stopped" : "played through"}, ${detail(playback, sent)}`);
  } catch (error) {
    console.log(`  fresh first reply ${run}: not measured, ${String(error).split("\n")[0]}`);
  } finally {
    await app?.close();
  }
}

// The settled app: one app for all runs (another if it dies), its canceller
// warmed by one reply first; the cases take turns so that load spreads evenly.
interface SettledCase {
  tally: Tally;
  userFile?: string;
  judge: (playback: Playback) => boolean;
}
const settledCases: SettledCase[] = [
  { tally: tally("barge-ins honoured, echo 0 dB"), userFile: userAt(0), judge: stoppedWellBefore },
  { tally: tally("barge-ins honoured, echo +6 dB"), userFile: userAt(6), judge: stoppedWellBefore },
  { tally: tally("false barge-ins (replies stopped, nobody speaking)"), judge: stoppedEarly },
];

let settled: RunningApp | undefined;
async function settledApp(): Promise<RunningApp> {
  if (settled && settled.process.child.exitCode === null && settled.process.child.signalCode === null) return settled;
  await settled?.close();
  settled = undefined;
  const app = await freshApp();
  await playReply(app, reply);
  await sleep(QUIET_GAP_MS);
  settled = app;
  return app;
}

async function settledRun({ tally, userFile, judge }: SettledCase, run: number): Promise<void> {
  const app = await settledApp();
  const sentBefore = await messagesSent();
  const playing = playReply(app, reply);
  const user = userFile === undefined ? undefined : sleep(USER_STARTS_AT_MS).then(() => sound.play(userFile));
  const playback = await playing;
  await user;
  await sleep(QUIET_GAP_MS);
  const sent = (await messagesSent()) - sentBefore;
  tally.runs += 1;
  tally.sent += sent;
  if (judge(playback)) tally.hits += 1;
  console.log(`  ${tally.label} ${run}: ${judge(playback) ? "yes" : "no"}, ${detail(playback, sent)}`);
}

try {
  for (let run = 1; run <= RUNS; run += 1) {
    for (const settledCase of settledCases) {
      await settledRun(settledCase, run).catch(async (error: unknown) => {
        console.log(`  ${settledCase.tally.label} ${run}: not measured, ${String(error).split("\n")[0]}`);
        await settled?.close();
        settled = undefined;
      });
    }
  }
} finally {
  await settled?.close();
  await sound.stop();
}

for (const { label, hits, runs, sent } of [selfInterrupts, ...settledCases.map((c) => c.tally)]) {
  console.log(`${label}: ${hits}/${runs} (messages sent ${sent})`);
}
