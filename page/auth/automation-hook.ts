import { useAuthStore, type AuthStoreState } from "./auth-store";

export interface AutomationHooks {
  auth(): AuthStoreState;
}

declare global {
  interface Window {
    velkaAutomation?: AutomationHooks;
  }
}

// While WebDriver controls the page (the host's --automation), end-to-end
// tests reach the auth store here to act as the UI would; otherwise the hook
// is absent. Checked on each read, since the driver attaches after start-up.
export function installAutomationHook(): void {
  const hooks: AutomationHooks = { auth: () => useAuthStore.getState() };
  Object.defineProperty(window, "velkaAutomation", {
    configurable: true,
    get: () => (navigator.webdriver ? hooks : undefined),
  });
}
