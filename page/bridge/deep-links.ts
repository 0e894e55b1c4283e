import hostProtocol from "../../protocol/host-protocol.json";
import { isAuthCallbackUrl } from "./auth-url";
import { listen } from "./transport";

export const DEEP_LINK_EVENT = hostProtocol.events.deepLink;

type Unsubscribe = () => void | Promise<void>;
type Subscribe = (handler: (urls: unknown) => void) => Promise<Unsubscribe>;

export function listenDeepLinks(handler: (urls: unknown) => void): Promise<Unsubscribe> {
  return listen(DEEP_LINK_EVENT, handler);
}

// Calls `callback` with each sign-in callback URL delivered after this call.
// The returned function stops delivery at once, even before the
// subscription has completed.
export function onAuthCallback(callback: (url: string) => void, subscribe: Subscribe = listenDeepLinks): () => void {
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
