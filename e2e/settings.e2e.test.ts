import { mkdtempSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { launchApp, type RunningApp } from "./harness/app";
import { control, DEMO, LOGIN_SHOWN, MAIN_FRAME_SHOWN, quit, resetDevstack, signInByEmail } from "./harness/signed-in";

const APP_ID = "app.velka.chat";
const WELCOME = "[role=dialog][aria-label='Velka Chatへようこそ']";
const SETTINGS_TEXTS = [
  "キャラクター",
  "選ぶと見た目・声・話し方が変わります",
  "ハル",
  "落ち着いた世話焼き。ブラウンのボブに受付スーツ。",
  "虹色まお",
  "テンションで場を持たせてくれる相棒。オレンジ髪の魔法使い。よく喋り、よく笑います。",
  "カエデ",
  "距離が近くてよく喋る、人懐こい後輩。紺ブレザーの男子学生。質問が多めです。",
  "自発発話",
  "こちらから話しかけた時だけではなく、AIからも自発的に話しかけます",
  "音声",
  "ミュート",
  "音量",
  "アカウント",
  DEMO.email,
  "サインアウト",
];

interface LoggedRequest {
  method: string;
  json?: unknown;
}

let app: RunningApp | undefined;
let home: string;

beforeEach(async () => {
  await resetDevstack();
  // Inside the test session, which takes it away at its end: the app's web
  // process may go on writing its shader cache for a while after the app.
  home = mkdtempSync(join(process.env.VELKA_TEST_SESSION_DIR ?? tmpdir(), "settings-e2e-"));
});

afterEach(async () => {
  await app?.close();
  app = undefined;
});

// Each test has its own profile: auth store, website data and cache.
async function start(): Promise<RunningApp> {
  app = await launchApp({
    env: { XDG_CONFIG_HOME: join(home, "config"), XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache") },
  });
  return app;
}

const settingsRequests = () => control<LoggedRequest[]>("/requests?service=backend&path=%2Fapi%2Fsettings");
const localItem = (running: RunningApp, key: string) => running.page.execute<string | null>(`return localStorage.getItem(${JSON.stringify(key)})`);
const mode = (path: string) => statSync(path).mode & 0o777;

describe("settings on the real binary", () => {
  it("shows every text of the four cards, and picking a character sends one PATCH with the character only", async () => {
    const running = await start();
    await signInByEmail(running, DEMO.email, DEMO.password);
    await running.page.click("[role=tab][aria-label=Settings]");
    await running.page.waitFor("document.querySelectorAll('input[name=characterType]').length === 3");
    // The fetch on mount has come back: the store holds the backend's character.
    await running.page.waitFor("document.querySelector('input[value=kaede]').checked");
    const shown = await running.page.execute<string>("return document.querySelector('main').innerText");
    for (const text of SETTINGS_TEXTS) expect(shown).toContain(text);

    // A second pick's PATCH comes after anything more the first one sent.
    const patches = async () => (await settingsRequests()).filter((request) => request.method === "PATCH");
    for (const character of ["haru", "mao"]) {
      await running.page.click(`input[value=${character}]`);
      await running.page.waitFor(`document.querySelector('input[value=${character}]').checked`);
      await expect.poll(async () => (await patches()).at(-1)?.json).toEqual({ characterType: character });
    }
    expect((await patches()).map((request) => request.json)).toEqual([{ characterType: "haru" }, { characterType: "mao" }]);
    expect(await control("/settings?email=demo%40velka.local")).toMatchObject({ characterType: "mao" });
  });

  it("mute survives a restart in the local record; sign-out from the settings screen returns to the login screen", async () => {
    const first = await start();
    await signInByEmail(first, DEMO.email, DEMO.password);
    await first.page.click("header button[aria-label=ミュート]");
    await first.page.waitFor("document.querySelector('header button[aria-pressed=true]')?.title === 'ミュート解除'");
    await quit(first);

    expect(mode(join(home, "data", APP_ID))).toBe(0o700);
    expect(mode(join(home, "cache", APP_ID))).toBe(0o700);

    const second = await start();
    await second.page.waitFor(MAIN_FRAME_SHOWN);
    await second.page.waitFor("document.querySelector('header button[aria-label=ミュート解除]')?.getAttribute('aria-pressed') === 'true'");
    expect(await localItem(second, "nelochat.settings")).toBe('{"state":{"voiceVolume":1,"isMuted":true,"micEnabled":true},"version":0}');

    await second.page.click("[role=tab][aria-label=Settings]");
    await second.page.clickButton("サインアウト");
    await second.page.waitFor(LOGIN_SHOWN);
  });

  it("greets a fresh account once: Escape leaves the dialog, OK、はじめる closes it for good", async () => {
    const fresh = { email: "fresh@velka.local", password: "fresh-pass-1" };
    await control("/users", { method: "POST", body: { ...fresh, createdAt: new Date().toISOString() } });

    const first = await start();
    await signInByEmail(first, fresh.email, fresh.password);
    await first.page.waitFor(`!!document.querySelector("${WELCOME}")`);
    // A key after the Escape: once the page has taken it, the Escape was handled.
    await first.page.execute(`window.__keys = []; addEventListener("keydown", (event) => window.__keys.push(event.key), true); return null;`);
    await first.page.type(`${WELCOME} button[aria-label=閉じる]`, "\uE00C\uE008");
    await first.page.waitFor(`window.__keys.join() === "Escape,Shift"`);
    await first.page.evaluate("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))");
    expect(await first.page.execute(`return !!document.querySelector("${WELCOME}")`)).toBe(true);

    await first.page.clickButton("OK、はじめる");
    await first.page.waitFor(`!document.querySelector("${WELCOME}")`);
    expect(await localItem(first, "nelochat.welcomeSeen")).toBe("1");
    await quit(first);

    const second = await start();
    await second.page.waitFor(MAIN_FRAME_SHOWN);
    expect(await second.page.execute(`return !!document.querySelector("${WELCOME}")`)).toBe(false);
  });
});
