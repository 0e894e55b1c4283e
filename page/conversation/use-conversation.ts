import { toggleVoice, useVoiceStatus } from "../voice/voice-input";
import { useVoiceStore } from "../voice/voice-store";
import { manualSend } from "./conversation";
import { useConversationStore } from "./conversation-store";

/** What both text inputs use of the conversation and the voice pipeline. */
export function useConversation() {
  const status = useConversationStore((state) => state.sendStatus);
  const voiceStatus = useVoiceStatus();
  const voiceLevel = useVoiceStore((state) => state.level);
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
