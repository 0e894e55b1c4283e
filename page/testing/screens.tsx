import { createRoot } from "react-dom/client";
import { AuthContext } from "../auth/auth-context";
import { AppRoot } from "../frame/AppRoot";
import { boot } from "../config/boot";
import { authState } from "./auth-state";

// Shows one start-up screen, chosen by ?screen=failure|loading|main, for the
// real-browser screenshots.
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
  createRoot(document.getElementById("root")!).render(
    <AuthContext.Provider value={authState(screen === "main", screen === "main")}>
      <AppRoot />
    </AuthContext.Provider>,
  );
}
