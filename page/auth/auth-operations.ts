import type { SupabaseClient } from "@supabase/supabase-js";
import { appBridge } from "../bridge/host-client";
import { getRendererConfig } from "../config/config-holder";

// What the page can ask of the auth service.
export interface AuthOperations {
  getToken(): Promise<string | null>;
  signInWithEmail(email: string, password: string): Promise<void>;
  signUpWithEmail(email: string, password: string): Promise<{ needsEmailConfirmation: boolean }>;
  signInWithGoogle(): Promise<void>;
  signOut(): Promise<void>;
}

export const NO_AUTH_URL = "認証URLを取得できませんでした。";

// The web app's page that forwards the browser's result to the deep link.
function callbackTarget(): string {
  return new URL("/desktop-auth/callback", getRendererConfig().webAppUrl).toString();
}

function hostBridge() {
  const bridge = appBridge();
  if (!bridge) throw new Error("The desktop host is not available.");
  return bridge;
}

// `auth` is asked for the client at each call, so the operations can be made
// before the client exists.
export function createAuthOperations(auth: () => SupabaseClient["auth"], clearCallbackError: () => void): AuthOperations {
  return {
    async getToken() {
      const { data, error } = await auth().getSession();
      if (error) throw error;
      return data.session?.access_token ?? null;
    },

    async signInWithEmail(email, password) {
      clearCallbackError();
      const { error } = await auth().signInWithPassword({ email, password });
      if (error) throw error;
    },

    async signUpWithEmail(email, password) {
      clearCallbackError();
      const { data, error } = await auth().signUp({ email, password, options: { emailRedirectTo: callbackTarget() } });
      if (error) throw error;
      return { needsEmailConfirmation: !data.session };
    },

    async signInWithGoogle() {
      clearCallbackError();
      const { data, error } = await auth().signInWithOAuth({
        provider: "google",
        options: { redirectTo: callbackTarget(), skipBrowserRedirect: true },
      });
      if (error) throw error;
      if (!data.url) throw new Error(NO_AUTH_URL);
      await hostBridge().openAuthUrl(data.url);
    },

    async signOut() {
      const { error } = await auth().signOut({ scope: "global" });
      if (!error) return;
      // The service call failed and the client kept the session; it must
      // still leave this machine, verifier included.
      await auth().signOut({ scope: "local" });
      throw error;
    },
  };
}
