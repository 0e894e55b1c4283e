import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import type { RendererConfig } from "../config/renderer-config";
import { createAuthStorage, sessionStorageKey } from "./auth-storage";

let client: SupabaseClient | null = null;

// Once per page life; later calls return the first client.
export function createAuthClient(config: Pick<RendererConfig, "supabaseUrl" | "supabasePublishableKey">): SupabaseClient {
  if (client) return client;
  const storageKey = sessionStorageKey(config.supabaseUrl);
  client = createClient(config.supabaseUrl, config.supabasePublishableKey, {
    auth: {
      persistSession: true,
      autoRefreshToken: true,
      // Callbacks arrive only through the deep link.
      detectSessionInUrl: false,
      flowType: "pkce",
      storageKey,
      storage: createAuthStorage(storageKey),
    },
  });
  return client;
}

export function getAuthClient(): SupabaseClient {
  if (!client) throw new Error("Supabase client is not initialized.");
  return client;
}
