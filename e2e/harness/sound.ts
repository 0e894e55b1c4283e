// What the app plays, read back from the private sound server's speakers
// (scripts/with-sound-server.sh).
import { spawn } from "node:child_process";

export interface SpeakerRecording {
  /** Stops recording; the loudest sample heard, 0 to 1. */
  stop(): Promise<number>;
}

/** Resolves once the recorder hears the speakers (the null sink sends silence while idle). */
export async function recordSpeakers(): Promise<SpeakerRecording> {
  const sink = process.env.VELKA_SPEAKER_SINK;
  if (!sink) throw new Error("no private sound server: run inside scripts/with-sound-server.sh");
  const recorder = spawn("parec", [`--device=${sink}.monitor`, "--format=s16le", "--channels=1", "--rate=16000", "--raw"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const chunks: Buffer[] = [];
  recorder.stdout.on("data", (chunk: Buffer) => chunks.push(chunk));
  const exited = new Promise((resolve) => recorder.once("exit", resolve));
  await new Promise<void>((resolve, reject) => {
    recorder.stdout.once("data", () => resolve());
    recorder.once("exit", (code) => reject(new Error(`parec exited with ${code}`)));
  });
  return {
    async stop() {
      recorder.kill("SIGTERM");
      await exited;
      const pcm = Buffer.concat(chunks);
      let peak = 0;
      for (let offset = 0; offset + 1 < pcm.length; offset += 2) peak = Math.max(peak, Math.abs(pcm.readInt16LE(offset)));
      return peak / 32768;
    },
  };
}
