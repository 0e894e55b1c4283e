import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { ReplyAudio } from "../page/api/reply";
import { characterProfiles } from "../page/characters/roster";
import { avatarCases } from "../page/testing/avatar-characters";
import { sampleMouthWhileSpeaking, type MouthSample } from "../page/testing/avatar-mouth";
import { synthesizedReply } from "../page/testing/synthesized-reply";
import { launchApp, type RunningApp } from "./harness/app";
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

const waitForModel = (path: string) =>
  app.page.waitFor(`window.__velkaAvatar?.().modelPath === ${JSON.stringify(path)}`, 30000);

async function chooseCharacter(id: string): Promise<void> {
  await app.page.click("[role=tab][aria-label=Settings]");
  await app.page.click(`input[value=${id}]`);
  await app.page.click("[role=tab][aria-label=Home]");
}

// Share of the avatar's pixels that are not the key colour; the screenshot is kept for looking at.
async function coveredShare(name: string): Promise<number> {
  const png = (await app.page.screenshot()).toString("base64");
  writeFileSync(join(SCREENSHOTS, `e2e-avatar-${name}.png`), Buffer.from(png, "base64"));
  const { value, error } = await app.page.evaluate<number>(`(async () => {
    const image = new Image();
    image.src = "data:image/png;base64,${png}";
    await image.decode();
    const box = document.querySelector(${JSON.stringify(AVATAR)}).getBoundingClientRect();
    const scale = image.width / window.innerWidth;
    const [x, y, width, height] = [box.x, box.y, box.width, box.height].map((v) => Math.round(v * scale));
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d");
    context.drawImage(image, x, y, width, height, 0, 0, width, height);
    const { data } = context.getImageData(0, 0, width, height);
    let covered = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] + Math.abs(data[i + 1] - 255) + data[i + 2] > 60) covered += 1;
    }
    return covered / (data.length / 4);
  })()`);
  if (error) throw new Error(JSON.stringify(error));
  return value!;
}

async function mouthWhileSpeaking(parameterIds: string[]): Promise<MouthSample> {
  const argument = JSON.stringify({ audio: reply, parameterIds });
  const { value, error } = await app.page.evaluate<MouthSample>(`(${sampleMouthWhileSpeaking.toString()})(${argument})`);
  if (error) throw new Error(`in the page: ${JSON.stringify(error)}`);
  return value!;
}

describe("avatar on the real binary", () => {
  it("draws each character from the packaged files, switched in the settings, and moves its mouth with a reply", async () => {
    for (const { id, modelPath, mouthParameters } of avatarCases) {
      if (id !== "kaede") await chooseCharacter(id);
      await waitForModel(modelPath);
      await app.page.waitFor(`!!document.querySelector('${AVATAR} canvas')`);
      await new Promise((r) => setTimeout(r, 1000));
      const share = await coveredShare(id);
      expect(share, id).toBeGreaterThan(0.15);
      expect(share, id).toBeLessThan(0.95);

      const mouth = await mouthWhileSpeaking(mouthParameters);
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
        return open.call(this, method, String(url).replace("haru_greeter_t05.model3.json", "missing.model3.json"), ...rest);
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
