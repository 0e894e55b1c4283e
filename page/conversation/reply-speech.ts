// The conversation's link to speech playback: a reply is spoken with the talk
// state's callbacks, so the avatar's mouth and the talking count follow it.
import type { ReplyAudio } from "../api";
import { playSpeech, useTalkState } from "../speech";

/** Starts speaking the reply's audio; does not wait for it. */
export function speakReply(audio: ReplyAudio): void {
  const { incTalking, decTalking, setMouth } = useTalkState.getState();
  void playSpeech(audio, { onStart: incTalking, onEnd: decTalking, onMouth: setMouth });
}

/** Whether a reply is being spoken. */
export function isSpeaking(): boolean {
  return useTalkState.getState().talkingCount > 0;
}
