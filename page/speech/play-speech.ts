// The page's one reply player: a new reply stops the one playing, and
// whoever stops a reply does so through the playback slot.
import type { ReplyAudio } from "../api/reply";
import { useSettingsStore } from "../settings/settings-store";
import { ownVoiceStarts } from "../turn-taking/own-voice";
import { speechPlaybackSlot } from "../turn-taking/turn-taking";
import { playReplyAudio } from "./play-reply-audio";
import type { MouthShape } from "./visemes";
import { speechVolume } from "./volume";

export interface SpeechCallbacks {
  onStart?: () => void;
  onEnd?: () => void;
  onMouth?: (mouth: MouthShape) => void;
}

// Read at the start and on every display frame, so volume and mute apply within a frame.
const currentVolume = () => speechVolume(useSettingsStore.getState());

/** Resolves once playback has started or failed to start; the end comes through `onEnd`. */
export function playSpeech(audio: ReplyAudio, { onStart, onEnd, onMouth }: SpeechCallbacks): Promise<void> {
  // The old reply's clean-up runs inside replace(), so its onEnd precedes anything of this one.
  const playback = speechPlaybackSlot.replace();
  // The voice detector allows for what is heard from the speakers while the reply plays.
  let ownVoiceStops = () => {};
  return playReplyAudio(audio, {
    volume: currentVolume(),
    getVolume: currentVolume,
    onStart: (playedLevel) => {
      ownVoiceStops = ownVoiceStarts(playedLevel);
      onStart?.();
    },
    onMouth,
    signal: playback.signal,
    onEnd: () => {
      ownVoiceStops();
      speechPlaybackSlot.release(playback);
      onEnd?.();
    },
  });
}
