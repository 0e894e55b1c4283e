import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { PNG } from "pngjs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { ReplyAudio } from "../page/api/reply";
import { characterProfiles } from "../page/characters/roster";
import { avatarCases, mouthOpeningParameters } from "../page/testing/avatar-characters";
import { mouthOpeningPerShape, sampleMouthWhileSpeaking, type MouthSample } from "../page/testing/avatar-mouth";
import { synthesizedReply } from "../page/testing/synthesized-reply";
import { launchApp, type RunningApp } from "./harness/app";
import { waitUntil } from "./harness/processes";
import { DEMO, resetDevstack, signInByEmail } from "./harness/signed-in";
import { startSoundServer, type SoundServer } from "./harness/sound-server";

const SCREENSHOTS = resolve("build/screenshots");
const AVATAR = '[aria-label="avatar"]';

let app: RunningApp;
let configHome: string;
let sound: SoundServer;
let reply: ReplyAudio;

beforeAll(async () => {
  reply = await synthesizedReply("audio/wav");
  await resetDevstack();
  configHome = mkdtempSync(join(process.env.VELKA_TEST_SESSION_DIR ?? tmpdir(), "velka-avatar-e2e-"));
  mkdirSync(SCREENSHOTS, { recursive: true });
  sound = await startSoundServer(join(configHome, "sound"));
  app = await launchApp({ env: { XDG_CONFIG_HOME: configHome, ...sound.env } });
  await signInByEmail(app, DEMO.email, DEMO.password);
  // A key colour behind the transparent canvas tells the model's pixels apart.
  await app.page.execute(`document.head.insertAdjacentHTML("beforeend",
    '<style>${AVATAR} { background: rgb(0, 255, 0) !important }</style>')`);
});

afterAll(async () => {
  await app?.close();
  await sound?.stop();
  rmSync(configHome, { recursive: true, force: true });
});

const waitForModel = (path: string) => app.page.waitFor(`window.__velkaAvatar?.().modelPath === ${JSON.stringify(path)}`, 30000);

async function chooseCharacter(id: string): Promise<void> {
  await app.page.click("[role=tab][aria-label=Settings]");
  await app.page.click(`input[value=${id}]`);
  await app.page.click("[role=tab][aria-label=Home]");
}

// Share of the avatar's pixels that are not the key colour; the screenshot is kept for looking at.
async function coveredShare(name: string): Promise<number> {
  const png = await app.page.screenshot();
  writeFileSync(join(SCREENSHOTS, `e2e-avatar-${name}.png`), png);
  const { width, height, data: rgba } = PNG.sync.read(png);
  const view = await app.page.execute<{ x: number; y: number; width: number; height: number; innerWidth: number }>(
    `const box = document.querySelector(${JSON.stringify(AVATAR)}).getBoundingClientRect();
     return { x: box.x, y: box.y, width: box.width, height: box.height, innerWidth: window.innerWidth };`,
  );
  const scale = width / view.innerWidth;
  const [left, top] = [view.x, view.y].map((v) => Math.max(0, Math.round(v * scale)));
  const right = Math.min(width, Math.round((view.x + view.width) * scale));
  const bottom = Math.min(height, Math.round((view.y + view.height) * scale));
  let covered = 0;
  for (let y = top; y < bottom; y += 1) {
    for (let x = left; x < right; x += 1) {
      const i = (y * width + x) * 4;
      if (rgba[i] + Math.abs(rgba[i + 1] - 255) + rgba[i + 2] > 60) covered += 1;
    }
  }
  return covered / ((right - left) * (bottom - top));
}

// Runs one of the page-side samplers in the app with its argument.
async function inPage<T>(sampler: (argument: never) => Promise<T>, argument: object): Promise<T> {
  const { value, error } = await app.page.evaluate<T>(`(${sampler.toString()})(${JSON.stringify(argument)})`);
  if (error) throw new Error(`in the page: ${JSON.stringify(error)}`);
  return value!;
}

// Visibly open: more than half way.
const OPEN = expect.toSatisfy((value: number) => value > 0.5);

describe("avatar on the real binary", () => {
  it("draws each character from the packaged files, switched in the settings, opens its mouth on every shape and moves it with a reply", async () => {
    for (const { id, modelPath } of avatarCases) {
      if (id !== "kaede") await chooseCharacter(id);
      await waitForModel(modelPath);
      await app.page.waitFor(`!!document.querySelector('${AVATAR} canvas')`);
      // A new model's first frame (its textures uploaded in software GL) can take a while.
      let share = 0;
      await waitUntil(async () => (share = await coveredShare(id)) > 0.15, `${id} drawn`);
      expect(share, id).toBeLessThan(0.95);

      const parameterIds = mouthOpeningParameters(modelPath);
      const openings = await inPage(mouthOpeningPerShape, { parameterIds });
      expect(openings, `${id} ${parameterIds.join()}`).toEqual({ a: OPEN, u: OPEN, o: OPEN, closed: 0 });

      const mouth = await inPage<MouthSample>(sampleMouthWhileSpeaking, { audio: reply, parameterIds });
      expect(mouth.ended, id).toBe(true);
      expect(mouth.peak, `${id} ${JSON.stringify(mouth.shapes)}`).toBeGreaterThan(0.5);
      expect(mouth.rest, id).toBe(0);
    }
    expect(await app.page.execute("return document.querySelectorAll('canvas').length")).toBe(1);
    expect(app.process.output()).not.toContain("[live2d]");
  });

  it("logs a model file that cannot be read, keeps the model shown and switches again afterwards", async () => {
    // The page asks for haru's model file somewhere that has none.
    await app.page.execute(`const open = XMLHttpRequest.prototype.open;
      XMLHttpRequest.prototype.open = function (method, url, ...rest) {
        return open.call(this, method, String(url).replace(/haru_greeter_t05[^/]*[.]model3[.]json/, "missing.model3.json"), ...rest);
      };`);
    await chooseCharacter("haru");
    await app.page.waitFor(`document.querySelector('${AVATAR}').textContent.startsWith("Live2D モデル読み込み失敗: ")`);
    expect(app.process.output()).toContain("[live2d] model load failed");
    expect(await app.page.execute("return window.__velkaAvatar().modelPath")).toBe(characterProfiles.mao.modelPath);

    await chooseCharacter("kaede");
    await waitForModel(characterProfiles.kaede.modelPath);
    expect(await app.page.execute(`return document.querySelector('${AVATAR}').textContent`)).toBe("");
  });
});
