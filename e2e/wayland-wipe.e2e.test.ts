import { execFileSync } from "node:child_process";
import { afterEach, describe, expect, it } from "vitest";
import { launchApp, type RunningApp } from "./harness/app";
import { backendRequests, formOf } from "./harness/conversation";
import { start, waitUntil, type Running } from "./harness/processes";
import { DEMO, resetDevstack, signInByEmail } from "./harness/signed-in";
import { activateAppWindow, appWindows, windowFacts } from "./harness/x11";

// The wipe panel on a Wayland desktop, inside scripts/with-wayland-session.sh
// (sway with XWayland). The app opens its window through XWayland there, so
// the panel is an X11 window and asks for keep-above, sticky and
// skip-taskbar as on X11. sway's XWayland support keeps only the states it
// knows itself (maximized, fullscreen, focused, ...) in _NET_WM_STATE, drops
// the others, tiles every normal window, and centres a floating one on each
// move the client asks for; so here the test checks what the app asks of the
// window manager, not what sway makes of it.
const SESSION = process.env.VELKA_WAYLAND_SESSION_DIR;
const MANUAL = "/api/respond/manual";
const ENTER = "\uE007";
const COMPACT_INPUT = "textarea[placeholder='話しかける... (Enterで送信)']";
const WIPE_SHOWN = "!!document.querySelector('[data-velka-drag-region]') && !document.querySelector('header')";

let app: RunningApp | undefined;
let rootEvents: Running | undefined;
afterEach(async () => {
  await rootEvents?.stop();
  rootEvents = undefined;
  await app?.close();
  app = undefined;
});

const sway = (...args: string[]) => execFileSync("swaymsg", args, { encoding: "utf8" });

interface SwayNode {
  window?: number | null;
  shell?: string;
  type?: string;
  nodes?: SwayNode[];
  floating_nodes?: SwayNode[];
}

function swayNodeOf(window: number, node: SwayNode = JSON.parse(sway("-t", "get_tree")) as SwayNode): SwayNode | undefined {
  if (node.window === window) return node;
  for (const child of [...(node.nodes ?? []), ...(node.floating_nodes ?? [])]) {
    const found = swayNodeOf(window, child);
    if (found) return found;
  }
  return undefined;
}

// The window manager requests the app sent for its window, as seen on the
// root window (xev names each message's type, not its atoms).
const requestsFor = (events: string, id: string, type: string) =>
  events.split("ClientMessage event").filter((event) => event.includes(`window 0x${Number(id).toString(16)},`) && event.includes(`(${type})`)).length;

// xev on the root window, once it is listening.
async function watchRoot(): Promise<Running> {
  const watcher = start("stdbuf", ["-oL", "xev", "-root", "-event", "substructure", "-event", "property"]);
  await waitUntil(() => {
    execFileSync("xprop", ["-root", "-f", "_VELKA_TEST_MARK", "8s", "-set", "_VELKA_TEST_MARK", "listening"]);
    return watcher.output().includes("(_VELKA_TEST_MARK)");
  }, "the root's event watcher");
  return watcher;
}

describe.skipIf(!SESSION)("the wipe panel on a Wayland desktop", () => {
  it("is an X11 window of XWayland that asks for the panel's states and size, and its compact input sends Japanese text", async () => {
    await resetDevstack();
    app = await launchApp();
    // Bounded: a natively Wayland window never shows up on XWayland.
    await waitUntil(() => appWindows().length > 0, "the app's window on XWayland");
    const id = activateAppWindow();
    expect(swayNodeOf(Number(id))?.shell).toBe("xwayland");
    // A sway user floats a window to place it; sway tiles all others.
    sway(`[id=${id}] floating enable`);
    await signInByEmail(app, DEMO.email, DEMO.password);
    rootEvents = await watchRoot();

    await app.page.click("button[aria-label='ワイプモード']");
    await app.page.waitFor(WIPE_SHOWN);
    await waitUntil(() => windowFacts(id).inner.width === 320 && windowFacts(id).inner.height === 264, "the 320 × 264 panel");
    expect(execFileSync("xprop", ["-id", id, "WM_NORMAL_HINTS"], { encoding: "utf8" })).toMatch(/minimum size: 320 by 264[\s\S]*maximum size: 320 by 264/);
    // Keep-above, skip-taskbar, skip-pager and sticky, each a request of its own.
    expect(requestsFor(rootEvents.output(), id, "_NET_WM_STATE")).toBeGreaterThanOrEqual(3);
    expect(requestsFor(rootEvents.output(), id, "_NET_WM_DESKTOP")).toBeGreaterThanOrEqual(1);
    expect(app.process.output()).toContain("[wipe] overlay enabled=true level=1000 behavior=WindowBehavior(7)");
    expect(swayNodeOf(Number(id))?.type).toBe("floating_con");

    // Capture is not what this checks (the portal may be gone after the
    // capture tests), and a message goes out only with a frame: a small one.
    await app.page.evaluate(`(() => {
      window.neloChatCapture.frames = async () => {
        const canvas = document.createElement("canvas");
        const blob = await new Promise((done) => canvas.toBlob(done, "image/jpeg"));
        return [{ imageBytes: new Uint8Array(await blob.arrayBuffer()), mimeType: "image/jpeg", capturedAt: new Date().toISOString() }];
      };
    })()`);
    const before = (await backendRequests(MANUAL)).length;
    await app.page.type(COMPACT_INPUT, "こんにちは" + ENTER);
    await waitUntil(async () => (await backendRequests(MANUAL)).length > before, "the message sent from the compact input");
    expect(formOf((await backendRequests(MANUAL)).at(-1)!).fields.text).toBe("こんにちは");
    expect(app.process.child.exitCode).toBeNull();
  }, 90_000);
});
