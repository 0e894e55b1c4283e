import { createRoot } from "react-dom/client";
import { AvatarView } from "../avatar/AvatarView";
import { useSettingsStore } from "../settings/settings-store";

// The avatar alone in a 600 × 700 box over a key colour, for the real-browser
// tests; the user's settings count as known.
useSettingsStore.getState().markLoaded();
createRoot(document.getElementById("root")!).render(<AvatarView />);
