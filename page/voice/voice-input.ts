import { openTranscribeStream, transcribe } from "../api";
import { abortProactiveRequest } from "../proactive/proactive-request-slot";
import { useSettingsStore } from "../settings/settings-store";
import { stopSpeech } from "../speech/stop-speech";
import { startVoiceCapture } from "./start-voice-capture";
import { deliverTranscript } from "./transcript-handler";
import { createUtteranceTranscription } from "./utterance-transcription";
import { createVoiceController } from "./voice-controller";
import { voiceStatus, type VoiceStatus } from "./voice-status";
import { useVoiceStore } from "./voice-store";

const controller = createVoiceController({
  startVoiceCapture,
  now: () => performance.now(),
  // The user starts speaking: the reply being spoken stops and a pending
  // proactive request gives way. A manual send in flight is left alone.
  onSpeechConfirmed: () => {
    stopSpeech();
    abortProactiveRequest();
  },
});

controller.setUtteranceHandling(
  createUtteranceTranscription({
    openTranscribeStream,
    transcribe: (getToken, wav) => transcribe(getToken, wav),
    deliver: deliverTranscript,
  }),
);

export const { setVoiceTokenProvider, setVoiceInputEnabled } = controller;
export { setTranscriptHandler } from "./transcript-handler";

/** Switches voice input to the opposite of its current setting. */
export function toggleVoice(): void {
  const { micEnabled, setMicEnabled } = useSettingsStore.getState();
  setMicEnabled(!micEnabled);
}

export function useVoiceStatus(): VoiceStatus {
  const micEnabled = useSettingsStore((state) => state.micEnabled);
  const failed = useVoiceStore((state) => state.failed);
  const captureState = useVoiceStore((state) => state.captureState);
  const transcribingCount = useVoiceStore((state) => state.transcribingCount);
  return voiceStatus(micEnabled, { failed, captureState, transcribingCount });
}
