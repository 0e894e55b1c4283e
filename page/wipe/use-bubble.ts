import { useEffect, useState } from "react";
import { bubbleDuration } from "./bubble-duration";

export interface BubbleReply {
  id: string;
  text: string;
}

interface Shown {
  id: string | undefined;
  /** Undefined until the first reply is shown. */
  text: string | undefined;
  visible: boolean;
}

// Shows each new reply for its duration. The reply current when the bubble
// first renders counts as already shown; a newer reply restarts the timer.
export function useBubble(latest: BubbleReply | undefined): Omit<Shown, "id"> {
  const [shown, setShown] = useState<Shown>({ id: latest?.id, text: undefined, visible: false });
  if (latest && latest.id !== shown.id) {
    setShown({ id: latest.id, text: latest.text, visible: true });
  }

  useEffect(() => {
    if (!shown.visible) return;
    const timer = setTimeout(() => setShown((current) => ({ ...current, visible: false })), bubbleDuration(shown.text ?? ""));
    return () => clearTimeout(timer);
  }, [shown]);

  return { text: shown.text, visible: shown.visible };
}
