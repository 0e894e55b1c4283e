import { mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { launchApp, type RunningApp } from "./harness/app";
import { DEMO, MAIN_FRAME_SHOWN, resetDevstack, signInByEmail } from "./harness/signed-in";
import { activateAppWindow, whenNewWindowShows, xdotool } from "./harness/x11";

const SCREENSHOTS = resolve("build/screenshots");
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

describe("wipe mode in the app", () => {
  it("enters from the header, shows the avatar and the compact input, and leaves by the menu's settings item and by Escape", async () => {
    await resetDevstack();
    app = await launchApp();
    await signInByEmail(app, DEMO.email, DEMO.password);
    await enterWipeMode(app);
    await app.page.waitFor(`!!document.querySelector("[aria-label=avatar] + [data-velka-drag-region]") && !!document.querySelector("${COMPACT_INPUT}")`);
    await new Promise((done) => setTimeout(done, 1500)); // the model's first frames
    mkdirSync(SCREENSHOTS, { recursive: true });
    writeFileSync(join(SCREENSHOTS, "wipe-panel.png"), await app.page.screenshot());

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
});
