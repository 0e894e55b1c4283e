import type { RunningApp } from "./app";

export const DEMO_ACCOUNT = { email: "demo@velka.local", password: "velka-demo" };

// Signs the demo account in through the login form and waits for the main frame.
export async function signInAsDemo(app: RunningApp): Promise<void> {
  await app.page.waitFor("!!document.querySelector('input[type=password]')");
  await app.page.type("input[type=email]", DEMO_ACCOUNT.email);
  await app.page.type("input[type=password]", DEMO_ACCOUNT.password);
  await app.page.clickButton("メールアドレスでログイン");
  await app.page.waitFor("!!document.querySelector('header [role=tab]')");
}
