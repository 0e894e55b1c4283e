import { createRoot } from "react-dom/client";

// Start-up: find the mount point and render the app.
export async function boot(): Promise<void> {
  const element = document.getElementById("root");
  if (!element) return;
  createRoot(element).render(<p>Velka Chat</p>);
}
