/** One float sample (-1..1) as a signed 16-bit value; out-of-range samples are limited first. */
export function toPcm16(sample: number): number {
  const limited = Math.max(-1, Math.min(1, sample));
  return Math.trunc(limited < 0 ? limited * 32768 : limited * 32767);
}

/** A block of float samples as 16-bit PCM in the machine's byte order. */
export function toPcm16Block(samples: Float32Array): Int16Array<ArrayBuffer> {
  const pcm = new Int16Array(samples.length);
  for (let i = 0; i < samples.length; i++) pcm[i] = toPcm16(samples[i]);
  return pcm;
}
