import { mkdir } from "node:fs/promises";
import { join, resolve } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { ReplyAudio } from "../api/reply";
import { characterProfiles } from "../characters/roster";
import { avatarCases, mouthOpeningParameters } from "../testing/avatar-characters";
import { mouthOpeningPerShape, sampleMouthWhileSpeaking } from "../testing/avatar-mouth";
import { openBrowserSession, type BrowserSession } from "../testing/browser-session";
import { synthesizedReply } from "../testing/synthesized-reply";

const SCREENSHOTS = resolve("build/screenshots");
const KEY = [0, 255, 0];
const AVATAR = '[aria-label="avatar"]';
// Visibly open: more than half way.
const OPEN = expect.toSatisfy((value: number) => value > 0.5);

let session: BrowserSession;
let page: Page;
let reply: ReplyAudio;
const consoleLines: string[] = [];

beforeAll(async () => {
  reply = await synthesizedReply("audio/wav");
  // WebGL in software, and replies that play without a click.
  session = await openBrowserSession(["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--autoplay-policy=no-user-gesture-required"]);
  page = session.page;
  await page.setViewportSize({ width: 800, height: 800 });
  page.on("console", (message) => consoleLines.push(message.text()));
  await mkdir(SCREENSHOTS, { recursive: true });
  await page.goto(`${session.baseUrl}testing/avatar.html`);
});

afterAll(async () => {
  await session?.close();
});

const shownModel = () => page.evaluate(() => window.__velkaAvatar?.().modelPath);

// As the settings screen does; a string, so that the test runner leaves the page's import() alone.
const chooseCharacter = (id: string) =>
  page.evaluate(`import("/settings/settings-store.ts").then((m) => m.useSettingsStore.getState().setCharacterType(${JSON.stringify(id)}))`);

// Share of the avatar's pixels that are not the key colour behind the transparent canvas.
async function coveredShare(name: string): Promise<number> {
  const png = await page.locator(AVATAR).screenshot({ path: join(SCREENSHOTS, `avatar-${name}.png`) });
  return page.evaluate(
    async ([base64, key]) => {
      const image = new Image();
      image.src = `data:image/png;base64,${base64}`;
      await image.decode();
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext("2d")!;
      context.drawImage(image, 0, 0);
      const { data } = context.getImageData(0, 0, image.width, image.height);
      let covered = 0;
      for (let i = 0; i < data.length; i += 4) {
        if (Math.abs(data[i] - key[0]) + Math.abs(data[i + 1] - key[1]) + Math.abs(data[i + 2] - key[2]) > 60) covered += 1;
      }
      return covered / (data.length / 4);
    },
    [png.toString("base64"), KEY] as const,
  );
}

describe("avatar in Chromium", () => {
  it("draws each chosen character over a transparent canvas, opens its mouth on every shape and moves it while a reply plays", async () => {
    for (const { id, modelPath } of avatarCases) {
      await chooseCharacter(id);
      await expect.poll(shownModel, { timeout: 20000 }).toBe(modelPath);
      await page.waitForTimeout(500);
      const share = await coveredShare(id);
      // The model covers a good part of the box, and the key colour shows around it.
      expect(share, id).toBeGreaterThan(0.15);
      expect(share, id).toBeLessThan(0.95);

      const parameterIds = mouthOpeningParameters(modelPath);
      const openings = await page.evaluate(mouthOpeningPerShape, { parameterIds });
      expect(openings, `${id} ${parameterIds.join()}`).toEqual({ a: OPEN, u: OPEN, o: OPEN, closed: 0 });

      const mouth = await page.evaluate(sampleMouthWhileSpeaking, { audio: reply, parameterIds });
      expect(mouth.ended, id).toBe(true);
      expect(mouth.peak, `${id} ${JSON.stringify(mouth.shapes)}`).toBeGreaterThan(0.5);
      expect(mouth.rest, id).toBe(0);
    }
    expect(await page.locator("canvas").count()).toBe(1);
  });

  it("keeps the model shown and stays usable when a model file is missing", async () => {
    const before = await shownModel();
    // Full-size or scaled textures' file, whichever the pixel ratio asks for.
    await page.route("**/haru_greeter_t05*.model3.json", (route) => route.fulfill({ status: 404 }));
    await chooseCharacter("haru");
    await expect.poll(() => page.locator(AVATAR).innerText()).toMatch(/^Live2D モデル読み込み失敗: /);
    expect(consoleLines.some((line) => line.startsWith("[live2d] model load failed"))).toBe(true);
    expect(await shownModel()).toBe(before);

    await page.unroute("**/haru_greeter_t05*.model3.json");
    await chooseCharacter("kaede");
    await expect.poll(shownModel).toBe(characterProfiles.kaede.modelPath);
    // Asking again for the character that failed loads it.
    await chooseCharacter("haru");
    await expect.poll(shownModel).toBe(characterProfiles.haru.modelPath);
    expect(await page.locator(AVATAR).innerText()).toBe("");
  });

  it("shows the Cubism Core text when the runtime cannot be loaded", async () => {
    const other = await page.context().newPage();
    try {
      await other.route("**/live2dcubismcore.min.js", (route) => route.abort());
      await other.goto(`${session.baseUrl}testing/avatar.html`);
      await expect.poll(() => other.locator(AVATAR).innerText()).toMatch(/^Live2D Cubism Core が未ロード。/);
      expect(await other.locator("canvas").count()).toBe(0);
    } finally {
      await other.close();
    }
  });
});
