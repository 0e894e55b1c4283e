// Plays a reply the way the conversation does (talk state callbacks) in a
// driven page and samples the avatar's mouth parameters meanwhile. Sent
// to the page as source text, so it uses nothing from outside its body.
import type { ReplyAudio } from "../api/reply";
import type { SpeechAutomation } from "../speech/automation-hook";

export interface MouthSample {
  ended: boolean;
  /** The largest value any of the parameters took while the reply played (those the model lacks count as 0). */
  peak: number;
  /** The largest of their values once the reply has ended. */
  rest: number | undefined;
  /** How often each mouth shape was set while the reply played. */
  shapes: Record<string, number>;
}

export async function sampleMouthWhileSpeaking({ audio, parameterIds }: { audio: ReplyAudio; parameterIds: string[] }): Promise<MouthSample> {
  const speech = (window as unknown as { velkaSpeech: SpeechAutomation }).velkaSpeech;
  const avatar = (window as unknown as { __velkaAvatar: () => { parameterValue(id: string): number | undefined } }).__velkaAvatar;
  const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
  const opening = () => Math.max(...parameterIds.map((id) => avatar().parameterValue(id) ?? 0));
  const { incTalking, decTalking, setMouth } = speech.talkState.getState();
  speech.settings.setState({ voiceVolume: 1, isMuted: false });
  let ended = false;
  let peak = 0;
  const shapes: Record<string, number> = {};
  await speech.playSpeech(audio, {
    onStart: incTalking,
    onEnd: () => {
      decTalking();
      ended = true;
    },
    onMouth: (mouth) => {
      shapes[mouth] = (shapes[mouth] ?? 0) + 1;
      setMouth(mouth);
    },
  });
  const deadline = Date.now() + 20000;
  while (!ended && Date.now() < deadline) {
    peak = Math.max(peak, opening());
    await sleep(15);
  }
  await sleep(300);
  return { ended, peak, rest: opening(), shapes };
}

/**
 * Sets each mouth shape on the talk state, as a playing reply does, and
 * returns the largest value the parameters then take, per shape.
 */
export async function mouthOpeningPerShape({ parameterIds }: { parameterIds: string[] }): Promise<Record<string, number>> {
  const speech = (window as unknown as { velkaSpeech: SpeechAutomation }).velkaSpeech;
  const avatar = (window as unknown as { __velkaAvatar: () => { parameterValue(id: string): number | undefined } }).__velkaAvatar;
  const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
  const opening = () => Math.max(...parameterIds.map((id) => avatar().parameterValue(id) ?? 0));
  const openings: Record<string, number> = {};
  for (const shape of ["a", "u", "o", "closed"] as const) {
    speech.talkState.getState().setMouth(shape);
    // A few display frames, so that the model has run with the new values.
    await sleep(100);
    openings[shape] = opening();
  }
  return openings;
}
