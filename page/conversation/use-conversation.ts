import { toggleVoice, useVoiceStatus } from "../voice/voice-input";
import { selectVoiceLevel, useVoiceStore } from "../voice/voice-store";
import { manualSend } from "./conversation";
import { selectSendStatus, useConversationStore } from "./conversation-store";

/** What both text inputs use of the conversation and the voice pipeline. */
export function useConversation() {
  const status = useConversationStore(selectSendStatus);
  const voiceStatus = useVoiceStatus();
  const voiceLevel = useVoiceStore(selectVoiceLevel);
  return {
    send: manualSend.send,
    retry: manualSend.retry,
    status,
    isSending: status === "sending",
    voiceStatus,
    voiceLevel,
    toggleVoice,
  };
}
