// The page's one speech player, at the volume of the settings.
import { createSpeechPlayer } from "./speech-player";
import { speechVolume, type VolumeSettings } from "./volume";

let readSettings: () => VolumeSettings = () => ({ voiceVolume: 1, isMuted: false });

/** Where the player reads `voiceVolume` and `isMuted` from. */
export function readSpeechSettingsFrom(read: () => VolumeSettings): void {
  readSettings = read;
}

export const { playSpeech, stopSpeech } = createSpeechPlayer(() => speechVolume(readSettings()));
