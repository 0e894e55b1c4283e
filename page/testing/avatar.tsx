import { createRoot } from "react-dom/client";
import { AvatarView } from "../avatar/AvatarView";
import { useSettingsStore } from "../settings/settings-store";
import { exposeSpeechToAutomation } from "../speech/automation-hook";

// The avatar alone in a 600 × 700 box over a key colour, for the real-browser
// tests; the user's settings count as known.
exposeSpeechToAutomation();
useSettingsStore.getState().markLoaded();
createRoot(document.getElementById("root")!).render(<AvatarView />);
