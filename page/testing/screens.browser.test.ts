import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { createServer, type ViteDevServer } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

const FAILURE_TEXT =
  "設定を読み込めませんでした。SUPABASE_URL と SUPABASE_PUBLISHABLE_KEY を設定して再起動してください。";

let server: ViteDevServer;
let userDataDir: string;
let context: BrowserContext;
let page: Page;
let baseUrl: string;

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
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
    viewport: { width: 960, height: 600 },
  });
  page = context.pages()[0] ?? (await context.newPage());
});

afterAll(async () => {
  await context?.close();
  await server?.close();
  if (userDataDir) await rm(userDataDir, { recursive: true, force: true });
});

async function open(screen: string, reducedMotion: "reduce" | "no-preference", shownText: string) {
  await page.emulateMedia({ reducedMotion });
  await page.goto(`${baseUrl}testing/screens.html?screen=${screen}`);
  await page.getByText(shownText, { exact: true }).waitFor();
  await page.evaluate(() => document.fonts.ready);
}

const style = (selector: string, property: string, pseudo?: string) =>
  page.evaluate(
    ([sel, prop, pse]) => getComputedStyle(document.querySelector(sel!)!, pse).getPropertyValue(prop!),
    [selector, property, pseudo] as const,
  );

describe.each(["no-preference", "reduce"] as const)("start-up screens, reduced motion %s", (reducedMotion) => {
  it("draws the failure screen on a transparent document", async () => {
    await open("failure", reducedMotion, FAILURE_TEXT);
    for (const selector of ["html", "body", "#root"]) {
      expect(await style(selector, "background-color")).toBe("rgba(0, 0, 0, 0)");
      expect(await style(selector, "height")).toBe("600px");
    }
    expect(await style("body", "font-family")).toMatch(/^"Zen Maru Gothic", "Hiragino Maru Gothic ProN"/);
    expect(await style("p", "color")).toBe("rgb(130, 148, 154)");
  });

  it("draws the loading screen on the canvas colour", async () => {
    await open("loading", reducedMotion, "読み込み中…");
    expect(await style("#root > div", "background-color")).toBe("rgb(238, 245, 246)");
  });

  it("draws the main frame header as a glass bar with the selected tab in the accent colour", async () => {
    await open("main", reducedMotion, "Velka Chat");
    expect(await style("header", "background-color")).toBe("rgba(248, 251, 250, 0.72)");
    expect(await style("header", "backdrop-filter")).toBe("blur(16px) saturate(1.18)");
    expect(await style(".wordmark", "font-weight")).toBe("700");
    expect(await style('[aria-selected="true"]', "background-color")).toBe("rgb(31, 138, 165)");
    expect(await style('[aria-selected="false"]', "color")).toBe("rgb(130, 148, 154)");
  });

  it(reducedMotion === "reduce" ? "switches every motion off" : "runs every motion", async () => {
    await open("main", reducedMotion, "Velka Chat");
    await page.evaluate(() => {
      for (const name of ["animate-float-in", "animate-thinking-dot", "animate-nelochan-breathe", "wipe-bubble", "sheen"]) {
        const probe = document.createElement("div");
        probe.className = `${name} probe-${name}`;
        probe.style.cssText = "position:fixed;left:0;top:0;width:80px;height:80px";
        document.body.append(probe);
      }
    });
    await page.hover(".probe-sheen");
    const moving = reducedMotion === "no-preference";
    expect(await style(".probe-animate-float-in", "animation-name")).toBe(moving ? "float-in" : "none");
    expect(await style(".probe-animate-thinking-dot", "animation-name")).toBe(moving ? "thinking-dot" : "none");
    expect(await style(".probe-animate-nelochan-breathe", "animation-name")).toBe(moving ? "nelochan-breathe" : "none");
    expect(await style(".probe-sheen", "animation-name", "::after")).toBe(moving ? "sheen-sweep" : "none");
    expect(await style(".probe-wipe-bubble", "transition-duration")).toBe(moving ? "0.4s" : "0s");
  });
});
