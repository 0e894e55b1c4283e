import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchApp, type RunningApp } from "./harness/app";
import { signInAsDemo } from "./harness/sign-in";

const SCREENSHOTS = resolve("build/screenshots");
const AVATAR = '[aria-label="avatar"]';
const KAEDE = "./live2d/kaede/kaede.model3.json";

let app: RunningApp;
let configHome: string;

beforeAll(async () => {
  await fetch("http://127.0.0.1:8790/reset", { method: "POST" });
  configHome = mkdtempSync(join(tmpdir(), "velka-avatar-e2e-"));
  mkdirSync(SCREENSHOTS, { recursive: true });
  app = await launchApp({ env: { XDG_CONFIG_HOME: configHome } });
  await signInAsDemo(app);
  // A key colour behind the transparent canvas tells the model's pixels apart.
  await app.page.execute(`document.head.insertAdjacentHTML("beforeend",
    '<style>${AVATAR} { background: rgb(0, 255, 0) !important }</style>')`);
});

afterAll(async () => {
  await app?.close();
  rmSync(configHome, { recursive: true, force: true });
});

const shownModel = () => app.page.execute<string | null>("return window.__velkaAvatar?.().modelPath ?? null");

// Share of the avatar's pixels that are not the key colour; the screenshot is kept for looking at.
async function coveredShare(name: string): Promise<number> {
  const png = await app.page.screenshot();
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

describe("avatar on the real binary", () => {
  it("shows the default character from the packaged model files", async () => {
    await app.page.waitFor(`window.__velkaAvatar?.().modelPath === ${JSON.stringify(KAEDE)}`, 30000).catch(async (e) => {
      throw new Error(`${e}; shown: ${await shownModel()}\n${app.process.output()}`);
    });
    await new Promise((r) => setTimeout(r, 1000));
    const share = await coveredShare("kaede");
    expect(share).toBeGreaterThan(0.15);
    expect(share).toBeLessThan(0.95);
    expect(await app.page.execute("return document.querySelectorAll('canvas').length")).toBe(1);
    expect(app.process.output()).not.toContain("[live2d]");
  });
});
