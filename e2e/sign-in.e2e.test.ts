import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { launchApp, type RunningApp } from "./harness/app";
import { installTestBrowser, type TestBrowser } from "./harness/test-browser";

const CONTROL = "http://127.0.0.1:8790";
const SESSION_KEY = "sb-127-auth-token";
const DEMO = { email: "demo@velka.local", password: "velka-demo" };

const LOGIN_SHOWN = "!!document.querySelector('input[type=password]')";
const MAIN_FRAME_SHOWN = "!!document.querySelector('header [role=tab]')";

async function control<T>(path: string, init: { method?: string; body?: unknown } = {}): Promise<T> {
  const response = await fetch(`${CONTROL}${path}`, {
    method: init.method ?? "GET",
    headers: init.body === undefined ? undefined : { "content-type": "application/json" },
    body: init.body === undefined ? undefined : JSON.stringify(init.body),
  });
  if (!response.ok) throw new Error(`${path}: ${response.status} ${await response.text()}`);
  return (await response.json()) as T;
}

const authRequests = (path: string) =>
  control<{ query: Record<string, string> | string }[]>(`/requests?service=auth&path=${encodeURIComponent(path)}`);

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

async function quit(running: RunningApp): Promise<void> {
  void running.page.evaluate("window.neloChatWindow.quit()").catch(() => undefined);
  expect(await running.process.exited).toBe(0);
  await running.close();
}

function storeFile(): Record<string, { encrypted: boolean; value: string }> {
  return JSON.parse(readFileSync(join(configHome, "app.velka.chat", "supabase-auth.json"), "utf8"));
}

async function storedSession(running: RunningApp): Promise<{ access_token: string; refresh_token: string; user: { email: string } }> {
  const { value } = await running.page.evaluate<string>(`window.neloChatAuthStorage.getItem("${SESSION_KEY}")`);
  return JSON.parse(value!);
}

async function signInByEmail(running: RunningApp, email: string, password: string): Promise<void> {
  await running.page.waitFor(LOGIN_SHOWN);
  await running.page.type("input[type=email]", email);
  await running.page.type("input[type=password]", password);
  await running.page.clickButton("メールアドレスでログイン");
  await running.page.waitFor(MAIN_FRAME_SHOWN);
}

// From the first look on, the page shows the loading screen or the main frame, never the login screen.
async function waitForMainFrameWithoutLogin(running: RunningApp): Promise<void> {
  const deadline = Date.now() + 15000;
  for (;;) {
    const shown = await running.page.execute<string>(
      `return ${MAIN_FRAME_SHOWN} ? "main frame" : ${LOGIN_SHOWN} ? "login screen" : "loading"`,
    );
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
});
