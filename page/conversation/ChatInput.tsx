import { voiceLabels } from "../voice/voice-labels";
import { VoiceButton } from "../voice/VoiceButton";
import { SendIcon } from "./chat-icons";
import { useChatInput } from "./use-chat-input";

const PLACEHOLDER = "話しかける... (Enterで送信 / Shift+Enterで改行)";
const SEND_LABEL = "送信";

// The text input of the main layout, with the voice and send buttons at its right.
export function ChatInput() {
  const { conversation, text, setText, canSend, submit, enterHandlers, voiceBusy } = useChatInput();
  return (
    <form
      className="flex items-end gap-2"
      onSubmit={(event) => {
        event.preventDefault();
        submit();
      }}
    >
      <textarea
        rows={3}
        value={text}
        onChange={(event) => setText(event.target.value)}
        {...enterHandlers}
        placeholder={voiceBusy ? voiceLabels[conversation.voiceStatus] : PLACEHOLDER}
        className={`min-h-20 flex-1 resize-none rounded-[var(--radius-plate)] border bg-surface px-3.5 py-2.5 text-sm text-ink shadow-[var(--shadow-rest)] outline-none transition-colors ${
          voiceBusy
            ? "border-accent-soft ring-2 ring-accent-soft/60 placeholder:text-accent"
            : "border-edge placeholder:text-ink-ghost focus:border-accent-soft focus:ring-2 focus:ring-accent-glow"
        }`}
      />
      <div className="flex flex-col items-center justify-end gap-2">
        <VoiceButton status={conversation.voiceStatus} level={conversation.voiceLevel} onToggle={conversation.toggleVoice} />
        <button
          type="submit"
          aria-label={SEND_LABEL}
          title={SEND_LABEL}
          disabled={!canSend}
          className="btn-primary pressable grid size-11 place-items-center disabled:cursor-not-allowed disabled:opacity-45"
        >
          <SendIcon />
        </button>
      </div>
    </form>
  );
}
