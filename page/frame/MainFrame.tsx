import type { ComponentType } from "react";
import { HomeScreen } from "../conversation/HomeScreen";
import { SettingsScreen } from "../settings/SettingsScreen";
import { WelcomeDialog } from "../settings/WelcomeDialog";
import { ErrorBoundary } from "./ErrorBoundary";
import { HeaderBar } from "./HeaderBar";
import { useSignedInServices } from "./use-signed-in-services";
import { useViewStore, type View } from "./view-store";

const screens: Record<View, ComponentType> = {
  home: HomeScreen,
  settings: SettingsScreen,
};

export function MainFrame() {
  useSignedInServices();
  const current = useViewStore((state) => state.current);
  const Screen = screens[current];
  return (
    <div className="app-air flex h-full flex-col bg-canvas">
      <HeaderBar />
      <main className="min-h-0 flex-1">
        {/* Keyed by the view: changing the tab drops a shown failure. */}
        <ErrorBoundary key={current}>
          <Screen />
        </ErrorBoundary>
      </main>
      <WelcomeDialog />
    </div>
  );
}
