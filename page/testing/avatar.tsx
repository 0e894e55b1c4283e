import { createRoot } from "react-dom/client";
import { AvatarView } from "../avatar/AvatarView";

// The avatar alone in a 600 × 700 box over a key colour, for the real-browser tests.
createRoot(document.getElementById("root")!).render(<AvatarView />);
