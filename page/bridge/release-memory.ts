declare global {
  interface Window {
    /** The app's web process collects the page's garbage a moment later; absent elsewhere. */
    velkaReleaseMemory?: () => void;
  }
}

/**
 * Asks for what the page has just dropped to be collected soon; left to
 * itself the collector may keep it for minutes. Does nothing outside the app.
 */
export function releaseMemory(): void {
  window.velkaReleaseMemory?.();
}
