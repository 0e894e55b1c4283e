// A driven page (WebDriver sets navigator.webdriver) gets the speech player
// on window.velkaSpeech, so tests can play a reply without a conversation.
// Pages nobody drives get nothing.
import { playSpeech, readSpeechSettingsFrom } from "./play-speech";
import { stopSpeech } from "./stop-speech";
import { useTalkState } from "./talk-state";

export interface SpeechAutomation {
  playSpeech: typeof playSpeech;
  stopSpeech: typeof stopSpeech;
  readSpeechSettingsFrom: typeof readSpeechSettingsFrom;
  talkState: typeof useTalkState;
}

declare global {
  interface Window {
    velkaSpeech?: SpeechAutomation;
  }
}

export function exposeSpeechToAutomation(): void {
  if (!navigator.webdriver) return;
  window.velkaSpeech = { playSpeech, stopSpeech, readSpeechSettingsFrom, talkState: useTalkState };
}
