import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openBrowserSession, type BrowserSession } from "./browser-session";

const FAILURE_TEXT = "設定を読み込めませんでした。SUPABASE_URL と SUPABASE_PUBLISHABLE_KEY を設定して再起動してください。";

let session: BrowserSession;
let page: Page;
let baseUrl: string;

beforeAll(async () => {
  session = await openBrowserSession();
  ({ page, baseUrl } = session);
});

afterAll(async () => {
  await session?.close();
});

async function open(screen: string, reducedMotion: "reduce" | "no-preference", shownText: string) {
  await page.emulateMedia({ reducedMotion });
  await page.goto(`${baseUrl}testing/screens.html?screen=${screen}`);
  await page.getByText(shownText, { exact: true }).waitFor();
  await page.evaluate(() => document.fonts.ready);
}

const style = (selector: string, property: string, pseudo?: string) =>
  page.evaluate(([sel, prop, pse]) => getComputedStyle(document.querySelector(sel!)!, pse).getPropertyValue(prop!), [selector, property, pseudo] as const);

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

describe("settings screens", () => {
  const columns = () => style("[role=radiogroup] > div", "grid-template-columns");
  const openSettings = async (width: number) => {
    await page.setViewportSize({ width, height: 760 });
    await page.emulateMedia({ reducedMotion: "no-preference" });
    await page.goto(`${baseUrl}testing/screens.html?screen=settings`);
    await page.getByText("アカウント", { exact: true }).waitFor();
    await page.evaluate(() => document.fonts.ready);
  };

  it("lists the characters in one column below 40rem and in two from there, the checked one in the accent", async () => {
    await openSettings(420);
    expect(await columns()).not.toContain(" ");
    expect(await style("label:has(input[value=kaede])", "border-color")).toBe("rgb(31, 138, 165)");
    expect(await style("label:has(input[value=haru])", "border-color")).toBe("rgb(224, 234, 236)");

    await openSettings(960);
    expect((await columns()).split(" ")).toHaveLength(2);
    expect(await style("main section", "width")).toBe("576px");
    await page.setViewportSize({ width: 960, height: 600 });
  });

  it("draws the welcome dialog over an ink backdrop at 30 percent", async () => {
    await page.goto(`${baseUrl}testing/screens.html?screen=welcome`);
    await page.getByText("OK、はじめる", { exact: true }).waitFor();
    await page.evaluate(() => document.fonts.ready);
    expect(await style("[role=dialog]", "max-width")).toBe("576px");
    // The ink colour, mixed to 30 percent.
    expect(await style("div:has(> [role=dialog])", "background-color")).toMatch(/^oklab\(0\.307\d* -0\.01\d* -0\.01\d* \/ 0\.3\)$/);
  });
});

describe("voice button", () => {
  it("draws each status in its colours", async () => {
    await page.setViewportSize({ width: 520, height: 180 });
    await page.goto(`${baseUrl}testing/screens.html?screen=voice`);
    await page.getByRole("button").first().waitFor();
    const look = (name: string) =>
      page
        .getByRole("button", { name })
        .first()
        .evaluate((button) => {
          const style = getComputedStyle(button);
          return [style.borderTopColor, style.color, style.width];
        });
    expect(await look("音声入力オフ (クリックでオン)")).toEqual(["rgb(209, 224, 227)", "rgb(130, 148, 154)", "44px"]);
    expect(await look("音声入力オン: 聞き取り中 (クリックでオフ)")).toEqual(["rgb(102, 196, 214)", "rgb(31, 138, 165)", "44px"]);
    const [errorBorder, errorInk] = await look("マイクを開始できません。権限を確認してください");
    expect(errorBorder).toMatch(/ \/ 0\.5\)$/);
    expect(errorInk).toBe("rgb(199, 104, 94)");
    await page.setViewportSize({ width: 960, height: 600 });
  });
});
