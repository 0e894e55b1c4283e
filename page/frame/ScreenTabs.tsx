import type { ComponentType } from "react";
import { GearIcon, HouseIcon } from "./screen-icons";
import { selectCurrentView, selectGo, useViewStore, type View } from "./view-store";

const tabs: { view: View; label: string; Icon: ComponentType }[] = [
  { view: "home", label: "Home", Icon: HouseIcon },
  { view: "settings", label: "Settings", Icon: GearIcon },
];

export function ScreenTabs() {
  const current = useViewStore(selectCurrentView);
  const go = useViewStore(selectGo);
  return (
    <div role="tablist" aria-label="screens" className="flex items-center gap-1.5">
      {tabs.map(({ view, label, Icon }) => {
        const selected = view === current;
        return (
          <button
            key={view}
            type="button"
            role="tab"
            aria-selected={selected}
            aria-label={label}
            title={label}
            onClick={() => go(view)}
            className={`hud-btn grid size-9 place-items-center rounded-full ${
              selected ? "hud-btn--active bg-accent text-white" : "text-ink-muted hover:bg-canvas-soft hover:text-ink"
            }`}
          >
            <Icon />
          </button>
        );
      })}
    </div>
  );
}
