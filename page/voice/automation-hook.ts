// A driven page (WebDriver sets navigator.webdriver) gets the voice state on
// window.velkaVoice, so tests on the real binary see utterances start.
// Pages nobody drives get nothing.
import { useVoiceStore } from "./voice-store";

export interface VoiceAutomation {
  voiceState: typeof useVoiceStore;
}

declare global {
  interface Window {
    velkaVoice?: VoiceAutomation;
  }
}

export function exposeVoiceToAutomation(): void {
  if (!navigator.webdriver) return;
  window.velkaVoice = { voiceState: useVoiceStore };
}
