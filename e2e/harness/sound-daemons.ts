import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { start, waitUntil, type Running } from "./processes";

// The sound server's processes, private to one test: the app and the tests
// reach them only through the PulseAudio interface at `env.PULSE_SERVER`.

export type SoundServerKind = "pulseaudio" | "pipewire";

/** The server tests and benches get: VELKA_SOUND_SERVER, PulseAudio by default. */
export function soundServerKind(): SoundServerKind {
  const chosen = process.env.VELKA_SOUND_SERVER ?? "pulseaudio";
  if (chosen !== "pulseaudio" && chosen !== "pipewire") throw new Error(`VELKA_SOUND_SERVER must be pulseaudio or pipewire, not ${chosen}`);
  return chosen;
}

export interface SoundDaemons {
  env: { PULSE_SERVER: string };
  /** Throws, with the daemons' output, once one of them has exited. */
  checkRunning(): void;
  stop(): Promise<void>;
}

function daemons(env: { PULSE_SERVER: string }, running: Running[]): SoundDaemons {
  return {
    env,
    checkRunning: () => {
      const ended = running.find((daemon) => daemon.child.exitCode !== null || daemon.child.signalCode !== null);
      if (ended) throw new Error(`${ended.child.spawnfile} exited:\n${ended.output()}`);
    },
    // The PulseAudio interface first, the graph it sits on last.
    stop: async () => {
      for (const daemon of [...running].reverse()) await daemon.stop();
    },
  };
}

export function startPulseAudio(dir: string): SoundDaemons {
  const socket = join(dir, "native");
  const config = join(dir, "server.pa");
  writeFileSync(config, `load-module module-native-protocol-unix socket=${socket} auth-anonymous=1\n`);
  const server = start("pulseaudio", ["-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=true", "-F", config, "--log-target=stderr"], {
    ...process.env,
    PULSE_RUNTIME_PATH: join(dir, "runtime"),
    PULSE_STATE_PATH: join(dir, "state"),
  });
  return daemons({ PULSE_SERVER: `unix:${socket}` }, [server]);
}

// PipeWire with its session manager and its PulseAudio server, in a runtime
// folder of their own. WirePlumber's state (the remembered defaults and
// stream volumes) goes there too, so nothing carries over from earlier runs.
export async function startPipeWire(dir: string): Promise<SoundDaemons> {
  const runtime = join(dir, "runtime");
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const env = { ...process.env, XDG_RUNTIME_DIR: runtime, PIPEWIRE_RUNTIME_DIR: runtime, XDG_STATE_HOME: join(dir, "state") };
  const pipewire = start("pipewire", [], env);
  const running = [pipewire];
  const started = daemons({ PULSE_SERVER: `unix:${join(runtime, "pulse", "native")}` }, running);
  try {
    await waitUntil(() => {
      started.checkRunning();
      return existsSync(join(runtime, "pipewire-0"));
    }, "pipewire");
    running.push(start("wireplumber", [], env), start("pipewire-pulse", [], env));
  } catch (error) {
    await started.stop();
    throw error;
  }
  return started;
}
