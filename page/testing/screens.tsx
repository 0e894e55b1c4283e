import type { User } from "@supabase/supabase-js";
import { createRoot } from "react-dom/client";
import { AppRoot } from "../frame/AppRoot";
import { useViewStore } from "../frame/view-store";
import { boot } from "../frame/boot";
import { authState, showAuthState } from "./auth-state";
import { VoiceButtons } from "./VoiceButtons";

// Shows one screen, chosen by ?screen=failure|loading|main|settings|welcome|voice,
// for the real-browser style checks.
const unused = () => Promise.reject(new Error("not used on this page"));

// Signed in as an account made long ago, or just now (it is welcomed).
function signedIn(createdAt: string) {
  return { ...authState(true, true), user: { email: "demo@velka.local", created_at: createdAt } as User };
}

const screen = new URLSearchParams(location.search).get("screen");
if (screen === "failure") {
  window.neloChat = {
    getConfig: async () => ({
      backendApiUrl: "https://api.example.test",
      webAppUrl: "https://example.test",
      supabaseUrl: "https://auth.example.test",
      supabasePublishableKey: "",
    }),
    openAuthUrl: unused,
    onAuthCallback: () => () => {},
  };
  void boot();
} else if (screen === "voice") {
  createRoot(document.getElementById("root")!).render(<VoiceButtons />);
} else {
  const auth =
    screen === "settings"
      ? signedIn("2026-01-01T00:00:00Z")
      : screen === "welcome"
        ? signedIn(new Date().toISOString())
        : authState(screen === "main", screen === "main");
  if (screen === "settings") useViewStore.getState().go("settings");
  showAuthState(auth);
  createRoot(document.getElementById("root")!).render(<AppRoot />);
}
