import { openTranscribeStream, transcribe } from "../api";
import { authToken } from "../auth/auth-token";
import { selectMicEnabled, useSettingsStore } from "../settings/settings-store";
import { userStartsSpeaking } from "../turn-taking/turn-taking";
import { startVoiceCapture } from "./start-voice-capture";
import { createUtteranceTranscription } from "./utterance-transcription";
import { createVoiceController, type VoiceController } from "./voice-controller";
import { voiceStatus, type VoiceStatus } from "./voice-status";
import { useVoiceStore, type VoiceState } from "./voice-store";

/** The page's voice input: capture follows the switch, and each accepted transcript goes to `deliver`. */
export function createVoiceInput(deliver: (text: string) => void): VoiceController {
  return createVoiceController({
    startVoiceCapture,
    now: () => performance.now(),
    onSpeechConfirmed: userStartsSpeaking,
    getToken: authToken,
    utteranceHandling: createUtteranceTranscription({ openTranscribeStream, transcribe, deliver }),
  });
}

/** Switches voice input to the opposite of its current setting. */
export function toggleVoice(): void {
  const { micEnabled, setMicEnabled } = useSettingsStore.getState();
  setMicEnabled(!micEnabled);
}

export function useVoiceStatus(): VoiceStatus {
  const micEnabled = useSettingsStore(selectMicEnabled);
  const selectStatus = (state: VoiceState) => voiceStatus(micEnabled, state);
  return useVoiceStore(selectStatus);
}
