// A reply playback as the conversation wires it (talk state callbacks), run
// inside a driven page through window.velkaSpeech and recorded for a test.
// The same function runs in Chromium and in the real binary; it is sent to
// the page as source text, so it uses nothing from outside its body.
import type { ReplyAudio } from "../api/reply";
import type { SpeechAutomation } from "../speech/automation-hook";

export interface SpeechScenario {
  /** "play": one reply to its end; "replace": a second reply stops the first, then stopSpeech stops the second. */
  kind: "play" | "replace";
  audio: ReplyAudio;
  settings: { voiceVolume: number; isMuted: boolean };
  /** Unmute this long after the reply started. */
  unmuteAfterMs?: number;
}

export interface SpeechRecord {
  /** "<reply>:start" and "<reply>:end" in the order they came. */
  events: string[];
  /** Every change of talkingCount. */
  counts: number[];
  /** Mouth shapes set while talkingCount was above 0. */
  mouths: string[];
  /** First argument of each console.error. */
  errors: string[];
  final: { talkingCount: number; mouth: string };
}

export async function runSpeechScenario(scenario: SpeechScenario): Promise<SpeechRecord> {
  const speech = (window as unknown as { velkaSpeech: SpeechAutomation }).velkaSpeech;
  const talk = speech.talkState;
  const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
  const record: SpeechRecord = { events: [], counts: [], mouths: [], errors: [], final: { talkingCount: -1, mouth: "" } };

  const settings = speech.settings.getState();
  settings.setVoiceVolume(scenario.settings.voiceVolume);
  if (settings.isMuted !== scenario.settings.isMuted) settings.toggleMuted();
  const consoleError = console.error;
  console.error = (...args: unknown[]) => {
    record.errors.push(String(args[0]));
    consoleError.apply(console, args);
  };
  const unsubscribe = talk.subscribe((state, previous) => {
    if (state.talkingCount !== previous.talkingCount) record.counts.push(state.talkingCount);
    if (state.talkingCount > 0) record.mouths.push(state.mouth);
  });

  const play = (name: string) => {
    let ended: () => void = () => undefined;
    const end = new Promise<void>((resolve) => (ended = resolve));
    const started = speech.playSpeech(scenario.audio, {
      onStart: () => {
        record.events.push(`${name}:start`);
        talk.getState().incTalking();
      },
      onEnd: () => {
        record.events.push(`${name}:end`);
        talk.getState().decTalking();
        ended();
      },
      onMouth: (mouth) => talk.getState().setMouth(mouth),
    });
    const timeout = sleep(20000).then(() => record.events.push(`${name}:timeout`));
    return { started, end: Promise.race([end, timeout]) };
  };

  try {
    if (scenario.kind === "play") {
      const reply = play("reply");
      await reply.started;
      if (scenario.unmuteAfterMs !== undefined) {
        setTimeout(() => speech.settings.getState().isMuted && speech.settings.getState().toggleMuted(), scenario.unmuteAfterMs);
      }
      await reply.end;
    } else {
      const first = play("first");
      await first.started;
      await sleep(400);
      const second = play("second");
      await second.started;
      await sleep(400);
      speech.stopSpeech();
      await Promise.all([first.end, second.end]);
    }
    // Room for a stray late callback to show up.
    await sleep(200);
  } finally {
    unsubscribe();
    console.error = consoleError;
  }
  const { talkingCount, mouth } = talk.getState();
  record.final = { talkingCount, mouth };
  return record;
}
