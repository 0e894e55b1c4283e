import { expect } from "vitest";
import type { RunningApp } from "./app";

// Helpers for tests that sign in to the local devstack and look at the main frame.

const CONTROL = "http://127.0.0.1:8790";

export const DEMO = { email: "demo@velka.local", password: "velka-demo" };
export const LOGIN_SHOWN = "!!document.querySelector('input[type=password]')";
export const MAIN_FRAME_SHOWN = "!!document.querySelector('header [role=tab]')";

// Calls the devstack's control API; a refusal throws. A read whose kept-alive
// connection the stand-in closed just then is asked once more on a new one.
export async function control<T>(path: string, init: { method?: string; body?: unknown } = {}): Promise<T> {
  const method = init.method ?? "GET";
  const ask = () =>
    fetch(`${CONTROL}${path}`, {
      method,
      headers: init.body === undefined ? undefined : { "content-type": "application/json" },
      body: init.body === undefined ? undefined : JSON.stringify(init.body),
    });
  const response = await ask().catch((error: unknown) => {
    if (method !== "GET") throw error;
    return ask();
  });
  if (!response.ok) throw new Error(`${path}: ${response.status} ${await response.text()}`);
  return (await response.json()) as T;
}

// Back to the devstack's start, with the demo account an hour old: made at the
// devstack's start, it would be greeted by the welcome dialog.
export async function resetDevstack(): Promise<void> {
  await control("/reset", { method: "POST" });
  await control("/users", { method: "POST", body: { ...DEMO, createdAt: new Date(Date.now() - 3_600_000).toISOString() } });
}

export async function signInByEmail(running: RunningApp, email: string, password: string): Promise<void> {
  await running.page.waitFor(LOGIN_SHOWN);
  await running.page.type("input[type=email]", email);
  await running.page.type("input[type=password]", password);
  await running.page.clickButton("メールアドレスでログイン");
  await running.page.waitFor(MAIN_FRAME_SHOWN);
}

// Quits through the bridge as the app's own menu would; the process must end with 0.
export async function quit(running: RunningApp): Promise<void> {
  void running.page.evaluate("window.neloChatWindow.quit()").catch(() => undefined);
  expect(await running.process.exited).toBe(0);
  await running.close();
}
