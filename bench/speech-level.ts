import { parseWav } from "../tools/devstack/src/speech";

const FRAME_MS = 20;
// Frames this far under the loudest one are pauses, not speech.
const PAUSE_BELOW_DB = 30;

/** The level of speech in mono samples, pauses left out: dBFS of the mean power of its voiced 20 ms frames. */
export function speechLevelDb(samples: Float32Array, sampleRate: number): number {
  const frame = Math.round((sampleRate * FRAME_MS) / 1000);
  const powers: number[] = [];
  for (let start = 0; start + frame <= samples.length; start += frame) {
    let sum = 0;
    for (let i = start; i < start + frame; i += 1) sum += samples[i] ** 2;
    powers.push(sum / frame);
  }
  const loudest = Math.max(...powers);
  const voiced = powers.filter((power) => power > loudest * 10 ** (-PAUSE_BELOW_DB / 10));
  return 10 * Math.log10(voiced.reduce((a, b) => a + b, 0) / voiced.length);
}

/** The same for a mono 16-bit WAV file as espeak-ng writes it (the samples last). */
export function wavSpeechLevelDb(wav: Buffer): number {
  const info = parseWav(wav);
  if (!info || info.bitsPerSample !== 16 || info.channels !== 1) throw new Error("a mono 16-bit WAV file is needed");
  const data = wav.subarray(wav.length - info.dataBytes);
  const samples = new Float32Array(data.length / 2);
  for (let i = 0; i < samples.length; i += 1) samples[i] = data.readInt16LE(i * 2) / 32768;
  return speechLevelDb(samples, info.sampleRate);
}
