import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { launchApp, type RunningApp } from "./harness/app";
import { control, DEMO, LOGIN_SHOWN, MAIN_FRAME_SHOWN, quit, signInByEmail } from "./harness/signed-in";
import { installTestBrowser, type TestBrowser } from "./harness/test-browser";

const SESSION_KEY = "sb-127-auth-token";
const SIGN_OUT_SHOWN = "[...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'サインアウト')";
const CONFIRMATION_SENT = "確認メールを送信しました。メール内のリンクを開いてください。";
const textIs = (selector: string, expected: string) => `document.querySelector(${JSON.stringify(selector)})?.textContent === ${JSON.stringify(expected)}`;

const authRequests = (path: string) => control<{ method: string; query: Record<string, string> }[]>(`/requests?service=auth&path=${encodeURIComponent(path)}`);

let app: RunningApp | undefined;
let configHome: string;
let browser: TestBrowser;

beforeEach(async () => {
  await control("/reset", { method: "POST" });
  configHome = mkdtempSync(join(tmpdir(), "velka-sign-in-e2e-"));
  browser = installTestBrowser(configHome);
});

afterEach(async () => {
  await app?.close();
  app = undefined;
  rmSync(configHome, { recursive: true, force: true });
});

async function start(): Promise<RunningApp> {
  app = await launchApp({ env: { XDG_CONFIG_HOME: configHome, ...browser.env } });
  return app;
}

function storeFile(): Record<string, { encrypted: boolean; value: string }> {
  return JSON.parse(readFileSync(join(configHome, "app.velka.chat", "supabase-auth.json"), "utf8"));
}

async function storedSession(running: RunningApp): Promise<{ access_token: string; refresh_token: string; user: { email: string } }> {
  const { value } = await running.page.evaluate<string>(`window.neloChatAuthStorage.getItem("${SESSION_KEY}")`);
  return JSON.parse(value!);
}

// From the first look on, the page shows the loading screen or the main frame, never the login screen.
async function waitForMainFrameWithoutLogin(running: RunningApp): Promise<void> {
  const deadline = Date.now() + 15000;
  for (;;) {
    const shown = await running.page.execute<string>(`return ${MAIN_FRAME_SHOWN} ? "main frame" : ${LOGIN_SHOWN} ? "login screen" : "loading"`);
    expect(shown).not.toBe("login screen");
    if (shown === "main frame") return;
    if (Date.now() > deadline) throw new Error("the main frame did not show");
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

describe("sign-in on the real binary", () => {
  it("e-mail sign-in survives a restart, the session sealed in the store file", async () => {
    const first = await start();
    await signInByEmail(first, DEMO.email, DEMO.password);
    const session = await storedSession(first);
    expect(session.user.email).toBe(DEMO.email);
    await quit(first);

    const stored = storeFile();
    expect(Object.keys(stored)).toEqual([SESSION_KEY]);
    expect(stored[SESSION_KEY].encrypted).toBe(true);
    const onDisk = JSON.stringify(stored);
    for (const secret of [session.access_token, session.refresh_token, DEMO.email]) expect(onDisk).not.toContain(secret);

    const passwordGrants = (await authRequests("/auth/v1/token")).length;
    const second = await start();
    await waitForMainFrameWithoutLogin(second);
    expect((await storedSession(second)).user.email).toBe(DEMO.email);
    expect((await authRequests("/auth/v1/token")).length).toBe(passwordGrants);
  });

  it("Google: the system browser gets the authorize URL, and its deep link back signs in", async () => {
    await control("/options", { method: "PATCH", body: { nextGoogleError: "Google sign-in was cancelled." } });
    const running = await start();
    await running.page.waitFor(LOGIN_SHOWN);
    await running.page.clickButton("Googleでログイン");
    await running.page.waitFor(textIs("[role=alert]", "Google sign-in was cancelled."));

    await running.page.clickButton("Googleでログイン");
    await running.page.waitFor(MAIN_FRAME_SHOWN);
    const log = browser.log();
    const opened = log.filter((line) => line.startsWith("open ")).map((line) => new URL(line.slice("open ".length)));
    expect(opened).toHaveLength(2);
    for (const url of opened) {
      expect(url.origin + url.pathname).toBe("https://127.0.0.1:54321/auth/v1/authorize");
      expect(url.searchParams.get("provider")).toBe("google");
      expect(url.searchParams.get("redirect_to")).toBe("http://localhost:5174/desktop-auth/callback");
      expect(url.searchParams.get("code_challenge_method")).toBe("s256");
    }
    expect(log).toContainEqual(expect.stringMatching(/^launch nelochat:\/\/auth\/callback\?.*error_description=/));
    expect(log).toContainEqual(expect.stringMatching(/^launch nelochat:\/\/auth\/callback\?code=/));
    expect(log.filter((line) => line.startsWith("exit "))).toEqual(["exit 0", "exit 0"]);
    expect((await storedSession(running)).user.email).toBe(DEMO.email);
    // The verifier was spent by the exchange.
    expect(Object.keys(storeFile())).toEqual([SESSION_KEY]);
  });

  it("sign-up: the form refuses a 5-character password; the confirmation link signs in through the deep link", async () => {
    const email = "new-user@velka.local";
    const running = await start();
    await running.page.waitFor(LOGIN_SHOWN);
    await running.page.clickButton("メールアドレスで新規登録");
    await running.page.type("input[type=email]", email);
    await running.page.type("input[type=password]", "abcde");
    await running.page.clickButton("アカウントを作成");
    expect(await running.page.execute("return document.querySelector('input[type=password]').validity.tooShort")).toBe(true);
    expect(await running.page.execute("return document.querySelectorAll('[role=alert], [role=status]').length")).toBe(0);

    await running.page.type("input[type=password]", "f");
    await running.page.clickButton("アカウントを作成");
    await running.page.waitFor(textIs("[role=status]", CONFIRMATION_SENT));
    expect(await running.page.execute(`return ${LOGIN_SHOWN}`)).toBe(true);
    // Requests go out in order: the refused first press would be logged before this one.
    const signups = await authRequests("/auth/v1/signup");
    expect(signups.filter((request) => request.method === "POST")).toHaveLength(1);

    const mail = await control<{ link: string }>(`/mailbox/latest?to=${encodeURIComponent(email)}`);
    await browser.open(mail.link);
    await running.page.waitFor(MAIN_FRAME_SHOWN);
    expect((await storedSession(running)).user.email).toBe(email);
  });

  it("sign-out returns to the login screen and takes the session out of the store file", async () => {
    const running = await start();
    await signInByEmail(running, DEMO.email, DEMO.password);
    expect(Object.keys(storeFile())).toEqual([SESSION_KEY]);

    // A freshly made account is welcomed first; the dialog covers the header.
    if (await running.page.execute("return !!document.querySelector('[role=dialog]')")) {
      await running.page.clickButton("OK、はじめる");
    }
    await running.page.click("header [role=tab][aria-label=Settings]");
    await running.page.waitFor(SIGN_OUT_SHOWN);
    await running.page.clickButton("サインアウト");
    await running.page.waitFor(LOGIN_SHOWN);
    expect(storeFile()).toEqual({});
    const logouts = await authRequests("/auth/v1/logout");
    expect(logouts.filter((request) => request.method === "POST").map((request) => request.query)).toEqual([{ scope: "global" }]);
  });
});
