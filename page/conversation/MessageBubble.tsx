import type { MessageRecord } from "./conversation-store";

const roleLooks = {
  user: "self-end bg-user",
  assistant: "self-start bg-nelo",
} as const;

export function MessageBubble({ message }: { message: MessageRecord }) {
  return (
    <div
      className={`animate-float-in max-w-[85%] rounded-[var(--radius-bubble)] px-4 py-2.5 text-sm leading-relaxed break-words whitespace-pre-wrap text-ink shadow-[var(--shadow-rest)] ${roleLooks[message.role]}`}
    >
      {message.text}
    </div>
  );
}
