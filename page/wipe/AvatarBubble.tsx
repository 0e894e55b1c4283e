import { selectLatestReply, useConversationStore } from "../conversation/conversation-store";
import { useBubble } from "./use-bubble";

// The latest reply over the avatar, for as long as its text takes to read.
export function AvatarBubble() {
  const latest = useConversationStore(selectLatestReply);
  const { text, visible } = useBubble(latest);
  if (text === undefined) return null;
  return (
    <div aria-live="polite" className={`wipe-bubble pointer-events-none absolute inset-x-2 top-2 ${visible ? "opacity-100" : "opacity-0"}`}>
      <div className="rounded-2xl bg-nelo/95 px-3 py-2 shadow-[var(--shadow-lift)]">
        <p className="line-clamp-3 break-words text-xs leading-relaxed text-ink">{text}</p>
      </div>
    </div>
  );
}
