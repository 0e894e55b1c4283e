import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { createServer, type ViteDevServer } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

const SCREENSHOTS = resolve("build/screenshots");
const KEY = [0, 255, 0];
const characters = [
  ["kaede", "./live2d/kaede/kaede.model3.json", "legacy"],
  ["haru", "./live2d/haru/haru_greeter_t05.model3.json", "standard"],
  ["mao", "./live2d/mao/mao_pro.model3.json", "vowel"],
] as const;

let server: ViteDevServer;
let userDataDir: string;
let context: BrowserContext;
let page: Page;
let baseUrl: string;
const consoleLines: string[] = [];

beforeAll(async () => {
  server = await createServer({
    configFile: resolve("vite.config.ts"),
    logLevel: "error",
    server: { host: "127.0.0.1", port: 0, hmr: false },
  });
  await server.listen();
  baseUrl = server.resolvedUrls!.local[0];
  userDataDir = await mkdtemp(join(tmpdir(), "velka-chromium-"));
  context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: "/usr/bin/chromium",
    args: ["--headless", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run"],
    viewport: { width: 800, height: 800 },
  });
  page = context.pages()[0] ?? (await context.newPage());
  page.on("console", (message) => consoleLines.push(message.text()));
  await mkdir(SCREENSHOTS, { recursive: true });
});

afterAll(async () => {
  await context?.close();
  await server?.close();
  if (userDataDir) await rm(userDataDir, { recursive: true, force: true });
});

const shownModel = () => page.evaluate(() => window.__velkaAvatar?.().modelPath);

// Share of the avatar's pixels that are not the key colour behind the transparent canvas.
async function coveredShare(name: string): Promise<number> {
  const png = await page.locator('[aria-label="avatar"]').screenshot({ path: join(SCREENSHOTS, `avatar-${name}.png`) });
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

// A string, so that the test runner leaves the page's import() alone.
async function request(modelPath: string, dialect: string) {
  await page.evaluate(
    `import("/avatar/page-stage.ts").then((stage) => stage.requestAvatarModel(${JSON.stringify(modelPath)}, ${JSON.stringify(dialect)}))`,
  );
}

describe("avatar in Chromium", () => {
  it("draws each character over a transparent background and switches between them", async () => {
    await page.goto(`${baseUrl}testing/avatar.html`);
    for (const [id, modelPath, dialect] of characters) {
      await request(modelPath, dialect);
      expect(await shownModel(), consoleLines.join("\n") + await page.locator('[aria-label="avatar"]').innerText()).toBe(modelPath);
      await page.waitForTimeout(500);
      const share = await coveredShare(id);
      // The model covers a good part of the box, and the key colour shows around it.
      expect(share, id).toBeGreaterThan(0.15);
      expect(share, id).toBeLessThan(0.95);
    }
    expect(await page.locator("canvas").count()).toBe(1);
  });

  it("keeps the model shown and stays usable when a model file is missing", async () => {
    const before = await shownModel();
    await request("./live2d/missing/missing.model3.json", "standard");
    expect(consoleLines.some((line) => line.startsWith("[live2d] model load failed"))).toBe(true);
    await expect.poll(() => page.locator('[aria-label="avatar"]').innerText()).toMatch(/^Live2D モデル読み込み失敗: /);
    expect(await shownModel()).toBe(before);

    const [, haruPath, haruDialect] = characters[1];
    await request(haruPath, haruDialect);
    expect(await shownModel()).toBe(haruPath);
    expect(await page.locator('[aria-label="avatar"]').innerText()).toBe("");
  });

  it("shows the Cubism Core text when the runtime cannot be loaded", async () => {
    const other = await context.newPage();
    try {
      await other.route("**/live2dcubismcore.min.js", (route) => route.abort());
      await other.goto(`${baseUrl}testing/avatar.html`);
      await expect
        .poll(() => other.locator('[aria-label="avatar"]').innerText())
        .toMatch(/^Live2D Cubism Core が未ロード。/);
      expect(await other.locator("canvas").count()).toBe(0);
    } finally {
      await other.close();
    }
  });
});
