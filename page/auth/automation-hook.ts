// A driven page (WebDriver sets navigator.webdriver) gets the auth store on
// window.velkaAuth, so end-to-end tests can act on the sign-in state where
// no control on screen does it yet. Pages nobody drives get nothing.
import { useAuthStore } from "./auth-store";

declare global {
  interface Window {
    velkaAuth?: typeof useAuthStore;
  }
}

export function exposeAuthToAutomation(): void {
  if (!navigator.webdriver) return;
  window.velkaAuth = useAuthStore;
}
