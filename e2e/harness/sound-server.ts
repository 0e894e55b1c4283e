import { execFileSync, spawn } from "node:child_process";
import { mkdirSync } from "node:fs";
import { start, waitUntil } from "./processes";
import { soundServerKind, startPipeWire, startPulseAudio, type SoundServerKind } from "./sound-daemons";

export interface Recording {
  /** Stops listening; the loudest sample heard, 0 to 1. */
  stop(): Promise<number>;
}

export interface MicrophoneOpening {
  at: number;
  stream: string;
}

export interface SoundServer {
  kind: SoundServerKind;
  /** For the app: where its sound goes and where its microphone comes from. */
  env: { PULSE_SERVER: string };
  /** The app's recording streams on the microphone, directly or through an echo canceller, one line each. */
  microphoneReaders(): string[];
  /**
   * Resolves once one stream reads the microphone, and reads it through the
   * echo canceller when the app set one up: the app opens the plain microphone
   * for a moment first, to learn the devices' names, and speech played then is
   * lost. The voice engine compiles its runtime first, which on a busy machine
   * takes well over 20 s.
   */
  microphoneOpened(): Promise<void>;
  /**
   * Each stream that read the microphone, closed ones included, oldest first:
   * when it opened (Date.now()) and its `pactl` line ("gone" if it closed before it was listed).
   */
  microphoneOpenings(): MicrophoneOpening[];
  /** Starts listening to the speakers; resolves once it hears them. */
  recordSpeakers(): Promise<Recording>;
  /** Starts listening to the plain microphone, as it is before any echo canceller. */
  recordMicrophone(): Promise<Recording>;
  /**
   * From now on what the speakers play reaches the microphone, as on a
   * laptop without headphones, at this volume (PulseAudio's percent: 70 is
   * about -9 dB).
   */
  feedSpeakersIntoMicrophone(volumePercent?: number): void;
  /** Plays a sound file into a sink, the microphone's by default, as the user speaking; resolves when it has played. */
  play(file: string, sink?: string): Promise<void>;
  /** The arguments of each loaded module of that name. */
  modules(name: string): string[];
  stop(): Promise<void>;
}

// A private sound server with two null sinks: the default sink takes the
// app's playback; the second sink's monitor, remapped into a real source
// (WebKit lists no monitor sources), is the default source, so that a test
// plays into the app's microphone with `paplay --device=microphone_feed`.
// PulseAudio, or PipeWire through its PulseAudio interface: the app sees no difference.
export async function startSoundServer(dir: string, kind: SoundServerKind = soundServerKind()): Promise<SoundServer> {
  mkdirSync(dir, { recursive: true });
  const server = kind === "pipewire" ? await startPipeWire(dir) : startPulseAudio(dir);
  const env = server.env;
  const pactl = (...args: string[]) => execFileSync("pactl", args, { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "pipe"] }).toString();
  try {
    await waitUntil(() => {
      server.checkRunning();
      try {
        pactl("info");
        return true;
      } catch {
        return false;
      }
    }, `the sound server (${kind})`);
    pactl("load-module", "module-null-sink", "sink_name=speakers");
    pactl("load-module", "module-null-sink", "sink_name=microphone_feed");
    pactl("load-module", "module-remap-source", "source_name=microphone", "master=microphone_feed.monitor");
    pactl("set-default-sink", "speakers");
    pactl("set-default-source", "microphone");
    await waitUntil(() => pactl("get-default-source").trim() === "microphone" && pactl("get-default-sink").trim() === "speakers", "the default devices");
  } catch (error) {
    await server.stop();
    throw error;
  }
  const sourcesNamed = (matches: (name: string) => boolean) =>
    pactl("list", "short", "sources")
      .split("\n")
      .map((line) => line.split("\t"))
      .filter(([, name]) => name !== undefined && matches(name))
      .map(([index]) => index);
  const isCanceller = (name: string) => name.endsWith(".echo-cancel.source");
  const cancellerSources = () => sourcesNamed(isCanceller);
  // The microphone and any echo canceller's source over it.
  const microphoneSources = () => sourcesNamed((name) => name === "microphone" || isCanceller(name));
  // The echo cancellers' own streams: PulseAudio names the module as their
  // driver, PipeWire's PulseAudio interface only the node.
  const cancellerStreams = () =>
    pactl("list", "source-outputs")
      .split(/\n(?=Source Output #)/)
      .filter((block) => block.includes("Driver: module-echo-cancel.c") || block.includes('node.name = "echo-cancel-capture"'))
      .map((block) => /^Source Output #(\d+)/.exec(block)?.[1]);
  // The streams reading the microphone, its echo canceller's own left out.
  const microphoneReaders = () => {
    const sources = microphoneSources();
    const cancellers = cancellerStreams();
    return pactl("list", "short", "source-outputs")
      .split("\n")
      .filter((line) => {
        const [index, source] = line.split("\t");
        return sources.includes(source) && !cancellers.includes(index);
      });
  };
  // Each new recording stream is looked up as its event comes; one gone by
  // then is counted too, so that a stream opened and closed at once is seen.
  const opened: MicrophoneOpening[] = [];
  const events = spawn("pactl", ["subscribe"], { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "ignore"] });
  events.stdout.setEncoding("utf8").on("data", (chunk: string) => {
    for (const [, index] of chunk.matchAll(/Event 'new' on source-output #(\d+)/g)) {
      const at = Date.now();
      const all = pactl("list", "short", "source-outputs").split("\n");
      const readers = microphoneReaders();
      const stream = all.find((line) => line.split("\t")[0] === index);
      if (stream === undefined || readers.includes(stream)) opened.push({ at, stream: stream ?? "gone" });
    }
  });
  return {
    kind,
    env,
    microphoneReaders,
    microphoneOpened: async () => {
      try {
        await waitUntil(
          () => {
            const readers = microphoneReaders();
            const cancellers = cancellerSources();
            return readers.length === 1 && (cancellers.length === 0 || cancellers.includes(readers[0].split("\t")[1]));
          },
          "the app to open the microphone",
          60_000,
        );
      } catch (error) {
        throw new Error(`${(error as Error).message}; the streams on it: ${JSON.stringify(microphoneReaders())}`, { cause: error });
      }
    },
    microphoneOpenings: () => [...opened],
    recordSpeakers: () => record(env, "speakers.monitor"),
    recordMicrophone: () => record(env, "microphone"),
    feedSpeakersIntoMicrophone: (volumePercent = 100) => {
      const module = pactl("load-module", "module-loopback", "source=speakers.monitor", "sink=microphone_feed", "latency_msec=30").trim();
      const input = pactl("list", "sink-inputs")
        .split(/\n(?=Sink Input #)/)
        .find((block) => block.includes(`Owner Module: ${module}\n`));
      const index = input && /^Sink Input #(\d+)/.exec(input)?.[1];
      if (!index) throw new Error(`no stream of loopback module ${module}`);
      pactl("set-sink-input-volume", index, `${volumePercent}%`);
    },
    play: async (file, sink = "microphone_feed") => {
      const player = start("paplay", [`--device=${sink}`, file], { ...process.env, ...env });
      if ((await player.exited) !== 0) throw new Error(`paplay ${file} into ${sink} failed: ${player.output()}`);
    },
    modules: (name) =>
      pactl("list", "short", "modules")
        .split("\n")
        .map((line) => line.split("\t"))
        .filter((fields) => fields[1] === name)
        .map((fields) => fields[2]),
    stop: async () => {
      events.kill();
      await server.stop();
    },
  };
}

const RATE = 16000;
const BYTES_PER_SECOND = RATE * 2;

async function record(env: { PULSE_SERVER: string }, device: string): Promise<Recording> {
  const recording = await recordDevice(env, device);
  return {
    async stop() {
      let peak = 0;
      for (const sample of await recording.stop()) peak = Math.max(peak, Math.abs(sample));
      return peak;
    },
  };
}

/** Records a device of the sound server at 16 kHz mono; resolves once the recorder is attached. */
export async function recordDevice(env: { PULSE_SERVER: string }, device: string): Promise<{ stop(): Promise<Float32Array> }> {
  // Small fragments: by default the server hands a recorder its sound in
  // blocks of two seconds, and whatever it still holds when the recorder is
  // stopped is lost, often the end of what was played.
  const recorder = spawn("parec", [`--device=${device}`, "--format=s16le", "--channels=1", `--rate=${RATE}`, "--raw", "--latency-msec=20"], {
    env: { ...process.env, ...env },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const chunks: Buffer[] = [];
  recorder.stdout.on("data", (chunk: Buffer) => chunks.push(chunk));
  const exited = new Promise((resolve) => recorder.once("exit", resolve));
  // A null sink (and what is remapped from one) sends silence while idle, so the first data means the recorder is attached.
  await new Promise<void>((resolve, reject) => {
    recorder.stdout.once("data", () => resolve());
    recorder.once("exit", (code) => reject(new Error(`parec exited with ${code}`)));
  });
  const attachedAt = Date.now();
  const bytesAtAttach = chunks.reduce((sum, chunk) => sum + chunk.length, 0);
  const recordedMs = () => ((chunks.reduce((sum, chunk) => sum + chunk.length, 0) - bytesAtAttach) / BYTES_PER_SECOND) * 1000;
  return {
    async stop() {
      // The sink runs in real time: stop only once everything played until now has come through.
      const listenedMs = Date.now() - attachedAt;
      await waitUntil(() => recordedMs() >= listenedMs, `the recording of ${device} to catch up`, 10000);
      recorder.kill("SIGTERM");
      await exited;
      const pcm = Buffer.concat(chunks);
      const samples = new Float32Array(Math.floor(pcm.length / 2));
      for (let i = 0; i < samples.length; i += 1) samples[i] = pcm.readInt16LE(i * 2) / 32768;
      return samples;
    },
  };
}
