import { createRoot, type Root } from "react-dom/client";
import { createAuthClient } from "../auth/auth-client";
import { appBridge } from "../bridge/host-client";
import { AuthProvider } from "../auth/AuthProvider";
import { AppRoot } from "./AppRoot";
import { ConfigFailureScreen } from "../config/ConfigFailureScreen";
import { setRendererConfig } from "../config/config-holder";
import type { RendererConfig } from "../config/renderer-config";

async function requestRendererConfig(): Promise<RendererConfig | null> {
  const bridge = appBridge();
  if (!bridge) return null;
  try {
    return await bridge.getConfig();
  } catch (error) {
    console.error("[boot] getConfig failed", error);
    return null;
  }
}

// Start-up: mount on #root, then either the failure screen (final for this
// page life, nothing else starts) or the app. Yields the UI root, if any.
export async function boot(): Promise<Root | null> {
  const element = document.getElementById("root");
  if (!element) return null;
  const root = createRoot(element);

  const config = await requestRendererConfig();
  if (!config?.supabaseUrl || !config.supabasePublishableKey) {
    root.render(<ConfigFailureScreen />);
    return root;
  }

  setRendererConfig(config);
  createAuthClient(config);
  root.render(
    <AuthProvider>
      <AppRoot />
    </AuthProvider>,
  );
  return root;
}
