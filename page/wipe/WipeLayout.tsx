import { AvatarView } from "../avatar/AvatarView";
import { DRAG_REGION_ATTRIBUTE } from "../bridge/drag-region";
import { CompactChatInput } from "../conversation/CompactChatInput";
import { AvatarBubble } from "./AvatarBubble";
import { useWipeMenuOnRightClick } from "./use-wipe-controls";

// The compact panel: the avatar fills it and drags it; outside the avatar,
// the bubble and the input the desktop shows through.
export function WipeLayout({ showSettings }: { showSettings: () => void }) {
  useWipeMenuOnRightClick(showSettings);
  return (
    <div className="flex h-full flex-col">
      <div className="relative min-h-0 flex-1">
        <AvatarView scaleMultiplier={1.25} />
        <div className="absolute inset-0" {...{ [DRAG_REGION_ATTRIBUTE]: "" }} />
        <AvatarBubble />
      </div>
      <div className="shrink-0 px-2 pb-2">
        <CompactChatInput />
      </div>
    </div>
  );
}
