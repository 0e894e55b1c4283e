// One reply at a time: a new reply stops the one playing, and whoever stops
// a reply does so through its abort signal.
import type { ReplyAudio } from "../api/reply";
import { playReplyAudio } from "./play-reply-audio";
import type { MouthShape } from "./visemes";

export interface SpeechCallbacks {
  onStart?: () => void;
  onEnd?: () => void;
  onMouth?: (mouth: MouthShape) => void;
}

export interface SpeechPlayer {
  /** Resolves once playback has started or failed to start; the end comes through `onEnd`. */
  playSpeech(audio: ReplyAudio, callbacks: SpeechCallbacks): Promise<void>;
  /** Stops the current reply, if any. */
  stopSpeech(): void;
}

/** `readVolume` is read at the start and on every display frame, so volume and mute apply within a frame. */
export function createSpeechPlayer(readVolume: () => number): SpeechPlayer {
  let current: AbortController | null = null;

  const stopSpeech = () => current?.abort();

  const playSpeech = (audio: ReplyAudio, { onStart, onEnd, onMouth }: SpeechCallbacks) => {
    // The old reply's clean-up runs inside abort(), so its onEnd precedes anything of this one.
    stopSpeech();
    const playback = new AbortController();
    current = playback;
    return playReplyAudio(audio, {
      volume: readVolume(),
      getVolume: readVolume,
      onStart,
      onMouth,
      signal: playback.signal,
      onEnd: () => {
        if (current === playback) current = null;
        onEnd?.();
      },
    });
  };

  return { playSpeech, stopSpeech };
}
