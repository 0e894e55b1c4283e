import { MuteButton } from "../settings/MuteButton";
import { WipeButton } from "../wipe/WipeButton";
import { ScreenTabs } from "./ScreenTabs";

export function HeaderBar() {
  return (
    <header className="panel-glass mx-3 mt-3 flex shrink-0 items-center justify-between rounded-plate py-2 pr-2 pl-4">
      <span className="wordmark text-lg">Velka Chat</span>
      <div className="flex items-center gap-1.5">
        <MuteButton />
        <WipeButton />
        <ScreenTabs />
      </div>
    </header>
  );
}
