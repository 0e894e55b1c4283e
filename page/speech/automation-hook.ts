// A driven page (WebDriver sets navigator.webdriver) gets the speech player
// and the stores it works with on window.velkaSpeech, so tests can play a
// reply without a conversation.
// Pages nobody drives get nothing.
import { useSettingsStore } from "../settings/settings-store";
import { stopSpeech } from "../turn-taking/turn-taking";
import { playSpeech } from "./play-speech";
import { useTalkState } from "./talk-state";

export interface SpeechAutomation {
  playSpeech: typeof playSpeech;
  stopSpeech: typeof stopSpeech;
  talkState: typeof useTalkState;
  settings: typeof useSettingsStore;
}

declare global {
  interface Window {
    velkaSpeech?: SpeechAutomation;
  }
}

export function exposeSpeechToAutomation(): void {
  if (!navigator.webdriver) return;
  window.velkaSpeech = { playSpeech, stopSpeech, talkState: useTalkState, settings: useSettingsStore };
}
