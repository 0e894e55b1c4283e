import { useEffect, useRef } from "react";
import { selectIsSending, selectMessages, useConversationStore } from "./conversation-store";
import { MessageBubble } from "./MessageBubble";
import { ThinkingIndicator } from "./ThinkingIndicator";

export function MessageList() {
  const messages = useConversationStore(selectMessages);
  const isSending = useConversationStore(selectIsSending);
  const end = useRef<HTMLDivElement>(null);
  // The newest message, not the count: at the cap a new message leaves the count as it was.
  const newestId = messages.at(-1)?.id;

  useEffect(() => {
    end.current?.scrollIntoView?.({ behavior: "smooth" });
  }, [newestId, isSending]);

  if (messages.length === 0 && !isSending) {
    return (
      <div className="flex min-h-0 flex-1 items-center justify-center" aria-hidden="true">
        <span className="animate-nelochan-breathe text-5xl text-ink-ghost">·</span>
      </div>
    );
  }
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto px-4 py-4">
      {messages.map((message) => (
        <MessageBubble key={message.id} message={message} />
      ))}
      {isSending && <ThinkingIndicator />}
      <div ref={end} />
    </div>
  );
}
