import { ChatInput } from "./ChatInput";
import { ErrorBar } from "./ErrorBar";
import { MessageList } from "./MessageList";
import { useConversation } from "./use-conversation";

// No background of its own: below 48rem the avatar shows through.
export function ChatPanel() {
  const { status, retry } = useConversation();
  return (
    <div className="flex h-full flex-col">
      <MessageList />
      <div className="mx-auto flex w-full max-w-[42rem] flex-col gap-2 px-4 pb-4">
        {status === "error" && <ErrorBar onRetry={retry} />}
        <ChatInput />
      </div>
    </div>
  );
}
