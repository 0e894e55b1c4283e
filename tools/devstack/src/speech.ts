// Real synthesized speech for replies: espeak-ng with the Japanese voice,
// rendered to WAV. A failure yields null (the reply goes out without audio).
import { spawn } from "node:child_process";

const TIMEOUT_MS = 15_000;
const CACHE_LIMIT = 64;
const cache = new Map<string, Buffer>();

/** espeak-ng writes unknown sizes into the header when it writes to a pipe; put the real ones in. */
export function fixWavSizes(wav: Buffer): Buffer {
  if (wav.length < 12 || wav.toString("ascii", 0, 4) !== "RIFF" || wav.toString("ascii", 8, 12) !== "WAVE") return wav;
  wav.writeUInt32LE(wav.length - 8, 4);
  let offset = 12;
  while (offset + 8 <= wav.length) {
    const id = wav.toString("ascii", offset, offset + 4);
    if (id === "data") {
      wav.writeUInt32LE(wav.length - offset - 8, offset + 4);
      break;
    }
    const size = wav.readUInt32LE(offset + 4);
    offset += 8 + size + (size % 2);
  }
  return wav;
}

export interface WavInfo {
  sampleRate: number;
  channels: number;
  bitsPerSample: number;
  dataBytes: number;
  durationMs: number;
}

/** Reads a RIFF/WAVE header; null when the bytes are no WAV file. */
export function parseWav(bytes: Buffer): WavInfo | null {
  if (bytes.length < 12 || bytes.toString("ascii", 0, 4) !== "RIFF" || bytes.toString("ascii", 8, 12) !== "WAVE") return null;
  let offset = 12;
  let fmt: { channels: number; sampleRate: number; bitsPerSample: number } | null = null;
  while (offset + 8 <= bytes.length) {
    const id = bytes.toString("ascii", offset, offset + 4);
    const size = bytes.readUInt32LE(offset + 4);
    const body = offset + 8;
    if (id === "fmt " && body + 16 <= bytes.length) {
      fmt = { channels: bytes.readUInt16LE(body + 2), sampleRate: bytes.readUInt32LE(body + 4), bitsPerSample: bytes.readUInt16LE(body + 14) };
    } else if (id === "data") {
      if (!fmt) return null;
      const dataBytes = Math.min(size, bytes.length - body);
      const frameBytes = Math.max(1, fmt.channels * (fmt.bitsPerSample / 8));
      const durationMs = fmt.sampleRate ? Math.round((dataBytes / frameBytes / fmt.sampleRate) * 1000) : 0;
      return { ...fmt, dataBytes, durationMs };
    }
    offset = body + size + (size % 2);
  }
  return null;
}

function runEspeak(text: string): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const child = spawn("espeak-ng", ["-v", "ja", "--stdout"], { stdio: ["pipe", "pipe", "pipe"] });
    const out: Buffer[] = [];
    let err = "";
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`espeak-ng took longer than ${TIMEOUT_MS} ms`));
    }, TIMEOUT_MS);
    child.stdout.on("data", (chunk: Buffer) => out.push(chunk));
    child.stderr.on("data", (chunk: Buffer) => (err += chunk.toString()));
    child.on("error", (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.on("close", (code) => {
      clearTimeout(timer);
      const wav = Buffer.concat(out);
      if (code !== 0 || wav.length <= 44) reject(new Error(`espeak-ng exited with ${code}${err ? `: ${err.trim()}` : ""}`));
      else resolve(fixWavSizes(wav));
    });
    child.stdin.on("error", () => {
      // The process may exit before reading its input; "close" reports it.
    });
    child.stdin.end(text);
  });
}

/** WAV bytes of `text` spoken with espeak-ng's Japanese voice, or null with the reason. */
export async function synthesize(text: string): Promise<{ wav: Buffer } | { error: string }> {
  const spoken = text.trim() || "。";
  const cached = cache.get(spoken);
  if (cached) return { wav: cached };
  try {
    const wav = await runEspeak(spoken);
    cache.set(spoken, wav);
    if (cache.size > CACHE_LIMIT) cache.delete(cache.keys().next().value!);
    return { wav };
  } catch (error) {
    return { error: (error as Error).message };
  }
}
