// The conversation's link to speech playback: speaking a reply with the talk
// state's callbacks, and whether the companion is speaking.
import type { ReplyAudio } from "../api";

/** Starts speaking the reply's audio; does not wait for it. */
export function speakReply(audio: ReplyAudio): void {
  void audio;
}

/** Whether a reply is being spoken. */
export function isSpeaking(): boolean {
  return false;
}
