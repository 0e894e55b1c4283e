import { callHost } from "./host-client";

// Elements carrying this attribute move the window when pressed.
export const DRAG_REGION_ATTRIBUTE = "data-velka-drag-region";

export function installDragRegions(): void {
  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    if (!event.target.closest(`[${DRAG_REGION_ATTRIBUTE}]`)) return;
    event.preventDefault();
    callHost("startWindowDrag", {}).catch((error) => console.warn("[wipe] window drag failed", error));
  });
}
