import { voiceLabels } from "../voice/voice-labels";
import { VoiceButton } from "../voice/VoiceButton";
import { useChatInput } from "./use-chat-input";

const PLACEHOLDER = "話しかける... (Enterで送信)";

// The one-line input of the wipe layout: Enter is its only way to send.
export function CompactChatInput() {
  const { conversation, text, setText, enterHandlers, voiceBusy } = useChatInput();
  return (
    <div className="flex items-center gap-1.5">
      <textarea
        rows={1}
        autoFocus
        value={text}
        onChange={(event) => setText(event.target.value)}
        {...enterHandlers}
        placeholder={voiceBusy ? voiceLabels[conversation.voiceStatus] : PLACEHOLDER}
        className={`h-9 flex-1 resize-none rounded-[var(--radius-stone)] border bg-surface/90 px-2.5 py-2 text-xs leading-tight text-ink outline-none backdrop-blur-md ${
          voiceBusy ? "border-accent-soft placeholder:text-accent" : "border-edge placeholder:text-ink-ghost"
        }`}
      />
      <VoiceButton status={conversation.voiceStatus} level={conversation.voiceLevel} onToggle={conversation.toggleVoice} className="size-9 rounded-lg" />
    </div>
  );
}
