import type { ComponentType } from "react";
import { HomeScreen } from "../conversation/HomeScreen";
import { SettingsScreen } from "../settings/SettingsScreen";
import { WelcomeDialog } from "../settings/WelcomeDialog";
import { ErrorBoundary } from "./ErrorBoundary";
import { HeaderBar } from "./HeaderBar";
import { useEscapeLeavesWipe } from "../wipe/use-wipe-controls";
import { WipeLayout } from "../wipe/WipeLayout";
import { selectIsWipe, useWipeState } from "../wipe/wipe-state";
import { useSignedInServices } from "./use-signed-in-services";
import { selectCurrentView, showSettings, useViewStore, type View } from "./view-store";

const screens: Record<View, ComponentType> = {
  home: HomeScreen,
  settings: SettingsScreen,
};

// Wipe mode takes the normal layout down; leaving builds it again, so the
// welcome dialog decides afresh.
export function MainFrame() {
  useSignedInServices();
  const isWipe = useWipeState(selectIsWipe);
  useEscapeLeavesWipe();
  return isWipe ? (
    <ErrorBoundary>
      <WipeLayout showSettings={showSettings} />
    </ErrorBoundary>
  ) : (
    <NormalLayout />
  );
}

function NormalLayout() {
  const current = useViewStore(selectCurrentView);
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
