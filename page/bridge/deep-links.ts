import { isAuthCallbackUrl } from "./auth-url";

type Unsubscribe = () => void | Promise<void>;
type Subscribe = (handler: (urls: unknown) => void) => Promise<Unsubscribe>;

// Calls `callback` with each sign-in callback URL that `subscribe`, the
// deep-link subscription, delivers after this call.
// The returned function stops delivery at once, even before the
// subscription has completed.
export function onAuthCallback(callback: (url: string) => void, subscribe: Subscribe): () => void {
  let active = true;
  let unsubscribe: Unsubscribe | null = null;

  subscribe((urls) => {
    if (!active || !Array.isArray(urls)) return;
    for (const url of urls) {
      if (typeof url === "string" && isAuthCallbackUrl(url)) callback(url);
    }
  }).then(
    (handle) => {
      if (active) unsubscribe = handle;
      else void handle();
    },
    () => {
      // No subscription: no callback is ever delivered.
    },
  );

  return () => {
    active = false;
    const handle = unsubscribe;
    unsubscribe = null;
    if (handle) void handle();
  };
}
