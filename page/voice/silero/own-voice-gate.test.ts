// @vitest-environment node
import { describe, expect, it } from "vitest";
import { FrameProcessor } from "./frame-processor";
import { LEARNING_FRAMES, OwnVoiceGate } from "./own-voice-gate";

// A stretch of 32 ms frames: the level the app plays, what the microphone
// hears after the canceller (a constant frame of that level), and the
// model's speech probability for it.
interface Stretch {
  frames: number;
  played: number;
  heard: number;
  probability: number;
}
const stretch = (frames: number, played: number, heard: number, probability: number): Stretch => ({ frames, played, heard, probability });

// Runs the stretches through the real frame processor with the gate; events read "start@3", "real@9", "end@40".
function run(stretches: Stretch[]): string[] {
  const events: string[] = [];
  let at = 0;
  let played = 0;
  const processor = new FrameProcessor(
    {
      onFrame: () => {},
      onSpeechStart: () => events.push(`start@${at}`),
      onSpeechRealStart: () => events.push(`real@${at}`),
      onMisfire: () => events.push(`misfire@${at}`),
      onSpeechEnd: () => events.push(`end@${at}`),
    },
    new OwnVoiceGate(() => played),
  );
  processor.active = true;
  for (const { frames, heard, probability, ...rest } of stretches) {
    played = rest.played;
    for (let i = 0; i < frames; i++, at++) processor.process(new Float32Array(512).fill(heard), probability);
  }
  return events;
}

const REPLY = 0.1;
const quiet = (frames: number) => stretch(frames, 0, 0.001, 0.05);
// The canceller has heard enough of the room to be trusted.
const learned = stretch(LEARNING_FRAMES, REPLY, REPLY / 30, 0.1);
// ... and by now expects no more of its echo than its faint rest.
const settled = [learned, stretch(100, REPLY, REPLY / 30, 0.1)];

describe("own-voice gate", () => {
  it.each([
    {
      name: "with nothing playing the user is heard as before",
      stretches: [quiet(10), stretch(10, 0, 0.02, 0.9), quiet(20)],
      events: ["start@10", "real@16", "end@37"],
    },
    {
      name: "a fresh canceller's leak of the first reply (-10 dB) stops nothing",
      stretches: [quiet(10), stretch(40, REPLY, REPLY / 3, 0.9), stretch(120, REPLY, REPLY / 30, 0.9), quiet(40)],
      events: [],
    },
    {
      name: "the reply's last echo, just after it ends, is still its own",
      stretches: [learned, stretch(5, 0, REPLY / 3, 0.9), quiet(40)],
      events: [],
    },
    {
      // While both talk the canceller muffles the user, some frames far more than others.
      name: "once learned, a user muffled unevenly by the canceller does not raise the echo expected",
      stretches: [...settled, ...[0.06, 0.1, 0.15, 0.2, 0.35, 0.4].map((share) => stretch(2, REPLY, REPLY * share, 0.9)), quiet(40)],
      events: ["start@166", "real@172", "end@191"],
    },
    {
      name: "a burst of echo somewhat above the settled leak (-23 dB) stops nothing",
      stretches: [...settled, stretch(15, REPLY, REPLY / 14, 0.9), quiet(40)],
      events: [],
    },
    {
      // Loud enough to pass for speech over the faint rest, not enough to be the user.
      name: "a burst of echo far above the settled leak (-12 dB) is dropped unconfirmed",
      stretches: [...settled, stretch(15, REPLY, REPLY / 4, 0.9), quiet(40)],
      events: ["start@162", "misfire@194"],
    },
    {
      // Unsure frames neither end an utterance nor count as its speech.
      name: "such a burst is not confirmed either by unsure frames heard after the echo has passed",
      stretches: [...settled, stretch(15, REPLY, REPLY / 4, 0.9), stretch(30, 0, REPLY / 4, 0.4), quiet(30)],
      events: ["start@162", "misfire@224"],
    },
    {
      name: "the user, clear at first and then muffled by the canceller, is confirmed on the muffled words",
      stretches: [...settled, stretch(3, REPLY, REPLY * 0.5, 0.9), stretch(15, REPLY, REPLY / 50, 0.9), quiet(40)],
      events: ["start@162", "real@168", "end@197"],
    },
    {
      name: "a muted reply reaches no one, so the user is heard as before",
      stretches: [quiet(10), stretch(10, 0, 0.02, 0.9), quiet(20)].map((s) => ({ ...s, played: 0 })),
      events: ["start@10", "real@16", "end@37"],
    },
    {
      name: "once learned, the user as loud as the reply stops it",
      stretches: [learned, stretch(20, REPLY, REPLY * 0.7, 0.9), quiet(40)],
      events: ["start@62", "real@68", "end@99"],
    },
    {
      // On headphones the microphone hears no echo: the user's own voice must not pass for it.
      name: "a user speaking through a whole reply the microphone does not hear is heard",
      stretches: [stretch(20, REPLY, 0.0005, 0.05), stretch(150, REPLY, REPLY * 0.6, 0.9), quiet(40)],
      events: ["start@62", "real@68", "end@187"],
    },
    {
      name: "a user already speaking when the first reply starts is heard to the end",
      stretches: [quiet(10), stretch(10, 0, 0.02, 0.9), stretch(40, REPLY, 0.02, 0.9), quiet(60)],
      events: ["start@10", "real@16", "end@77"],
    },
  ])("$name", ({ stretches, events }) => {
    expect(run(stretches)).toEqual(events);
  });
});
