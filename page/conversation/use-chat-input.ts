import { useState } from "react";
import { useEnterToSubmit } from "./enter-rule";
import { useConversation } from "./use-conversation";

/** The state of one text input: its text, the submit rule and the Enter rule. */
export function useChatInput() {
  const conversation = useConversation();
  const [text, setText] = useState("");
  const trimmed = text.trim();

  // While sending, the typed text stays for later.
  function submit(): void {
    if (conversation.isSending || trimmed === "") return;
    conversation.send(trimmed);
    setText("");
  }

  const enterHandlers = useEnterToSubmit(submit);
  const voiceBusy = conversation.voiceStatus === "speaking" || conversation.voiceStatus === "transcribing";
  return { conversation, text, setText, canSend: !conversation.isSending && trimmed !== "", submit, enterHandlers, voiceBusy };
}
