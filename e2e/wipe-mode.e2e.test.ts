import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { launchApp, type RunningApp } from "./harness/app";
import { DEMO, MAIN_FRAME_SHOWN, resetDevstack, signInByEmail } from "./harness/signed-in";
import { waitUntil } from "./harness/processes";
import { boxOf, shareDrawn, viewPixels, type Box } from "./harness/screenshots";
import { activateAppWindow, outerPosition, whenNewWindowShows, windowFacts, xdotool } from "./harness/x11";

const COMPACT_INPUT = "textarea[placeholder='話しかける... (Enterで送信)']";
const WIPE_SHOWN = "!!document.querySelector('[data-velka-drag-region]') && !document.querySelector('header')";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

async function enterWipeMode(running: RunningApp): Promise<void> {
  await running.page.click("button[aria-label='ワイプモード']");
  await running.page.waitFor(WIPE_SHOWN);
}

// Waits until the window's client area is `place` and stays there for a second.
async function backAt(id: string, place: ReturnType<typeof windowFacts>["inner"], what: string): Promise<void> {
  let seen = windowFacts(id).inner;
  const atPlace = () => JSON.stringify((seen = windowFacts(id).inner)) === JSON.stringify(place);
  await waitUntil(atPlace, `${what}; last seen ${JSON.stringify(seen)}`);
  await new Promise((done) => setTimeout(done, 1000));
  expect(windowFacts(id).inner, `${what}, a second later`).toEqual(place);
}

describe("wipe mode in the app", () => {
  it("enters from the header, shows the avatar and the compact input, and leaves by the menu's settings item and by Escape", async () => {
    await resetDevstack();
    app = await launchApp();
    await signInByEmail(app, DEMO.email, DEMO.password);
    await enterWipeMode(app);
    await app.page.waitFor(`!!document.querySelector("[aria-label=avatar] + [data-velka-drag-region]") && !!document.querySelector("${COMPACT_INPUT}")`);
    // Nothing is drawn in the panel's top corners, beside the avatar, so the
    // desktop shows through there; the avatar's area is drawn on.
    const corner = (x: number): Box => ({ x, y: 0, width: 8, height: 8 });
    let seen = {};
    const drawnAsExpected = waitUntil(async () => {
      const [avatar, width] = [await boxOf(app!, "[aria-label=avatar]"), await app!.page.execute<number>("return window.innerWidth")];
      const image = await viewPixels(app!);
      const drawn = { avatar: shareDrawn(image, avatar, width), corners: [corner(0), corner(width - 8)].map((box) => shareDrawn(image, box, width)) };
      seen = { ...drawn, width };
      return width === 320 && drawn.avatar > 0.1 && drawn.corners.every((share) => share === 0);
    }, "the avatar drawn on a see-through panel");
    await drawnAsExpected.catch((error: unknown) => {
      throw new Error(`${String(error)}; last seen ${JSON.stringify(seen)}`);
    });

    // Right-click on the avatar, then the menu's second item, "設定".
    const windowId = activateAppWindow();
    await whenNewWindowShows(async () => xdotool("mousemove", "--window", windowId, "160", "100", "click", "3"));
    xdotool("key", "Down", "Down", "Return");
    await app.page.waitFor(`${MAIN_FRAME_SHOWN} && !!document.querySelector("[role=tab][aria-label=Settings][aria-selected=true]")`);

    await app.page.waitFor("window.innerWidth >= 640"); // the header fits again
    await enterWipeMode(app);
    await app.page.execute(`document.querySelector("${COMPACT_INPUT}").focus(); return null;`);
    xdotool("key", "Escape");
    await app.page.waitFor(MAIN_FRAME_SHOWN);
    expect(await app.page.execute("return document.querySelector('[data-velka-drag-region]')")).toBeNull();
  });

  it("brings the window back to the user's exact place after a double Escape and after an Escape as soon as the panel shows", async () => {
    await resetDevstack();
    // A profile of its own: no session kept from the test before.
    const home = mkdtempSync(join(process.env.VELKA_TEST_SESSION_DIR ?? tmpdir(), "wipe-mode-e2e-"));
    app = await launchApp({
      env: { XDG_CONFIG_HOME: join(home, "config"), XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache") },
    });
    await signInByEmail(app, DEMO.email, DEMO.password);
    const id = activateAppWindow();
    // The user's own place, away from the centre.
    xdotool("windowsize", id, "1000", "700");
    xdotool("windowmove", id, "130", "90");
    await waitUntil(() => {
      const facts = windowFacts(id);
      return facts.inner.width === 1000 && facts.inner.height === 700 && outerPosition(facts).x === 130;
    }, "the user's place");
    await app.page.waitFor("window.innerWidth === 1000 && window.innerHeight === 700");
    const place = windowFacts(id).inner;

    // Two key events in quick succession, as a double press or a held key sends them.
    await enterWipeMode(app);
    await new Promise((done) => setTimeout(done, 1000));
    xdotool("key", "--delay", "0", "Escape", "Escape");
    await app.page.waitFor(MAIN_FRAME_SHOWN);
    await backAt(id, place, "the place after a double Escape");

    // One press the moment the panel shows.
    await enterWipeMode(app);
    xdotool("key", "Escape");
    await app.page.waitFor(MAIN_FRAME_SHOWN);
    await backAt(id, place, "the place after an Escape right after entering");
  });
});
