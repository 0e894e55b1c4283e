import type { SupportedStorage } from "@supabase/supabase-js";
import { authStorageBridge } from "../bridge/host-client";

// The client's own key for a service: "sb-" + the first label of its host name.
export function sessionStorageKey(supabaseUrl: string): string {
  return `sb-${new URL(supabaseUrl).hostname.split(".")[0]}-auth-token`;
}

export function verifierStorageKey(sessionKey: string): string {
  return `${sessionKey}-code-verifier`;
}

// The desktop host's encrypted store when the page runs inside it, the web
// view's local storage otherwise.
function backingStore() {
  return authStorageBridge() ?? window.localStorage;
}

// Only the session and the pending verifier go to the store. The client also
// writes per-flow verifier slots and their index, which it reads only when a
// callback names its flow; our callbacks never do, so those stay in page
// memory instead of piling up as stale secrets in the store.
export function createAuthStorage(sessionKey: string): SupportedStorage {
  const stored = new Set([sessionKey, verifierStorageKey(sessionKey)]);
  const pageMemory = new Map<string, string>();
  return {
    getItem: async (key) => (stored.has(key) ? backingStore().getItem(key) : (pageMemory.get(key) ?? null)),
    setItem: async (key, value) => {
      if (stored.has(key)) await backingStore().setItem(key, value);
      else pageMemory.set(key, value);
    },
    removeItem: async (key) => {
      if (stored.has(key)) await backingStore().removeItem(key);
      else pageMemory.delete(key);
    },
  };
}
