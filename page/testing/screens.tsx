import { createRoot } from "react-dom/client";
import { AppRoot } from "../frame/AppRoot";
import { boot } from "../config/boot";
import { authState, showAuthState } from "./auth-state";

// Shows one start-up screen, chosen by ?screen=failure|loading|main, for the
// real-browser style checks.
const unused = () => Promise.reject(new Error("not used on this page"));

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
} else {
  showAuthState(authState(screen === "main", screen === "main"));
  createRoot(document.getElementById("root")!).render(<AppRoot />);
}
