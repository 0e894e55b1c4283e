import { AvatarView } from "../avatar/AvatarView";
import { ChatPanel } from "./ChatPanel";

// Below 48rem the chat covers the avatar; from 48rem on they share the width.
export function HomeScreen() {
  return (
    <div className="relative h-full overflow-hidden">
      <div className="absolute inset-0 mx-auto max-w-[28rem] md:right-1/2 md:mx-0 md:max-w-none">
        <AvatarView />
      </div>
      <div className="absolute inset-0 md:left-1/2 md:border-l md:border-edge-soft">
        <ChatPanel />
      </div>
    </div>
  );
}
