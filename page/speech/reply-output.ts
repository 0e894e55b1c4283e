// The page's one reply output, made at the first reply and kept for all that
// follow: an audio element whose sound goes player → analyser → gain →
// speakers. The analyser sits before the gain, so a muted reply still moves
// the mouth. An audio context holds an audio thread and a sound-server
// stream, too much to make for every reply.
import { FFT_SIZE } from "./spectrum-features";

export interface ReplyOutput {
  readonly player: HTMLAudioElement;
  readonly context: AudioContext;
  readonly analyser: AnalyserNode;
  readonly gain: GainNode;
}

let shared: ReplyOutput | undefined;

/** The shared output, made on the first call; throws as the audio graph's making does. */
export function replyOutput(): ReplyOutput {
  if (shared) return shared;
  const context = new AudioContext();
  const player = new Audio();
  const analyser = context.createAnalyser();
  analyser.fftSize = FFT_SIZE;
  const gain = context.createGain();
  context.createMediaElementSource(player).connect(analyser);
  analyser.connect(gain);
  gain.connect(context.destination);
  shared = { player, context, analyser, gain };
  return shared;
}
