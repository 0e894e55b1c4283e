import { afterEach, describe, expect, it } from "vitest";
import { launchApp, type RunningApp } from "./harness/app";
import { hostCall } from "./harness/host-call";
import { waitUntil } from "./harness/processes";
import { activateAppWindow, onAllDesktops, outerPosition, windowFacts, xdotool, type WindowFacts } from "./harness/x11";

// The wipe panel as the window manager (openbox under Xvfb, 1920 × 1080)
// sees it, driven through the two native commands.

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

const PANEL_STATES = ["ABOVE", "SKIP_PAGER", "SKIP_TASKBAR"];

async function call(cmd: string, enabled: boolean): Promise<void> {
  const outcome = await app!.page.evaluate(hostCall(cmd, { enabled }));
  expect(outcome.error).toBeUndefined();
}

// Waits until the window manager has settled on what `ok` expects.
async function settled(id: string, ok: (facts: WindowFacts) => boolean, what: string): Promise<WindowFacts> {
  let facts = windowFacts(id);
  await waitUntil(async () => ok((facts = windowFacts(id))), `${what}; last seen ${JSON.stringify(facts)}`);
  return facts;
}

// The "[wipe] overlay" lines the app wrote, in order.
const overlayLines = () =>
  app!.process
    .output()
    .split("\n")
    .filter((line) => line.startsWith("[wipe] overlay"));

const hasStates = (facts: WindowFacts, states: string[]) => states.every((state) => facts.states.includes(state));
const noneOf = (facts: WindowFacts, states: string[]) => !onAllDesktops(facts) && states.every((state) => !facts.states.includes(state));
const isPanel = (facts: WindowFacts) =>
  hasStates(facts, PANEL_STATES) &&
  onAllDesktops(facts) &&
  facts.frame.top === 0 &&
  facts.frame.left === 0 &&
  facts.inner.width === 320 &&
  facts.inner.height === 264 &&
  facts.inner.x === 1920 - 344 &&
  facts.inner.y === 1080 - 360;

describe("wipe panel on a real window manager", () => {
  it("becomes a borderless panel above everything in the corner, drops while its menu is open and comes back exactly where the user left the window", async () => {
    app = await launchApp();
    const id = activateAppWindow();
    // The user first moves and resizes the normal window.
    xdotool("windowsize", id, "1000", "700");
    xdotool("windowmove", id, "130", "90");
    const before = await settled(id, (f) => f.inner.width === 1000 && f.inner.height === 700 && outerPosition(f).x === 130, "the moved window");
    expect(noneOf(before, PANEL_STATES)).toBe(true);
    // The app, not only the X server, has seen the user's resize.
    await app.page.waitFor("window.innerWidth === 1000 && window.innerHeight === 700");

    await call("set_wipe_mode", true);
    await settled(id, isPanel, "the wipe panel");

    await call("set_wipe_menu_mode", true);
    const menuOpen = await settled(id, (f) => !f.states.includes("ABOVE"), "the panel lowered for its menu");
    expect(hasStates(menuOpen, ["SKIP_TASKBAR", "SKIP_PAGER"]) && onAllDesktops(menuOpen)).toBe(true);
    await call("set_wipe_menu_mode", false);
    await settled(id, isPanel, "the panel raised again");

    await call("set_wipe_mode", false);
    const after = await settled(
      id,
      (f) => f.inner.width === 1000 && f.inner.height === 700 && f.frame.top > 0 && noneOf(f, PANEL_STATES),
      "the restored window",
    );
    expect(outerPosition(after)).toEqual(outerPosition(before));
    expect(after.inner).toEqual(before.inner);

    // A second leave, as from a second Escape, finds no panel and changes
    // nothing: entering once more, the window's work queued by that leave
    // would have run first, and leaving again returns to the user's place.
    await call("set_wipe_mode", false);
    await call("set_wipe_mode", true);
    await settled(id, isPanel, "the wipe panel again");
    const ENTERED = "[wipe] overlay enabled=true level=1000 behavior=WindowBehavior(7)";
    const LEFT = "[wipe] overlay enabled=false level=0 behavior=WindowBehavior(0)";
    await waitUntil(() => overlayLines().length >= 3 && overlayLines().at(-1) === ENTERED, "the overlay line of entering again");
    expect(overlayLines()).toEqual([ENTERED, LEFT, ENTERED]);
    await call("set_wipe_mode", false);
    const home = await settled(id, (f) => f.inner.width === 1000 && f.inner.height === 700 && noneOf(f, PANEL_STATES), "the restored window again");
    expect(outerPosition(home)).toEqual(outerPosition(before));
  });

  it("leaves to a centred 960 × 600 window when nothing was saved, and ends the menu's lowering at the normal level", async () => {
    app = await launchApp();
    const id = activateAppWindow();
    xdotool("windowmove", id, "0", "0");
    await call("set_wipe_menu_mode", false);
    await call("set_wipe_mode", false);
    const centred = await settled(
      id,
      (f) => f.inner.width === 960 && f.inner.height === 600 && outerPosition(f).x === 480 && outerPosition(f).y === 240,
      "a centred 960 × 600 window",
    );
    expect(noneOf(centred, PANEL_STATES)).toBe(true);
  });
});
