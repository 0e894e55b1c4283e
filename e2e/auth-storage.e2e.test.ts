import { execFileSync } from "node:child_process";
import { createDecipheriv } from "node:crypto";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { launchApp, type RunningApp } from "./harness/app";

let app: RunningApp | undefined;
let configHome: string | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
  if (configHome) rmSync(configHome, { recursive: true, force: true });
  configHome = undefined;
});

function openBox(box: string, key: Buffer): string {
  const bytes = Buffer.from(box, "base64");
  const decipher = createDecipheriv("aes-256-gcm", key, bytes.subarray(0, 12));
  decipher.setAuthTag(bytes.subarray(bytes.length - 16));
  return Buffer.concat([decipher.update(bytes.subarray(12, bytes.length - 16)), decipher.final()]).toString("utf8");
}

describe("auth storage", () => {
  it("keeps a session across a restart, sealed on disk under a key in the keyring", async () => {
    configHome = mkdtempSync(join(tmpdir(), "velka-auth-e2e-"));
    const env = { XDG_CONFIG_HOME: configHome };
    // A key of its own: the page's auth client manages its session key itself.
    const key = "sb-e2e-session";
    const session = JSON.stringify({ access_token: "access-ü", refresh_token: "refresh-secret", user: { id: "u" } });

    app = await launchApp({ env });
    const getItem = `window.neloChatAuthStorage.getItem(${JSON.stringify(key)})`;
    const setItem = `window.neloChatAuthStorage.setItem(${JSON.stringify(key)}, ${JSON.stringify(session)})`;
    expect(await app.page.evaluate(getItem)).toEqual({ value: null });
    expect(await app.page.evaluate(setItem)).not.toHaveProperty("error");
    void app.page.evaluate("window.neloChatWindow.quit()").catch(() => undefined);
    expect(await app.process.exited).toBe(0);
    expect(app.process.output()).not.toContain("[auth-storage]");
    await app.close();

    const [appId] = readdirSync(configHome);
    const storePath = join(configHome, appId, "supabase-auth.json");
    expect(statSync(storePath).mode & 0o777).toBe(0o600);
    const text = readFileSync(storePath, "utf8");
    expect(text).not.toContain("refresh-secret");
    const stored = JSON.parse(text);
    for (const entry of Object.values(stored)) expect(Object.keys(entry as object)).toEqual(["encrypted", "value"]);
    expect(Object.values(stored).every((entry) => (entry as { encrypted: boolean }).encrypted)).toBe(true);

    const secret = execFileSync("secret-tool", ["lookup", "service", appId, "account", "auth-storage-key"], {
      encoding: "utf8",
    });
    expect(secret).toHaveLength(44);
    expect(openBox(stored[key].value, Buffer.from(secret, "base64"))).toBe(session);

    app = await launchApp({ env });
    expect(await app.page.evaluate(getItem)).toEqual({ value: session });
    expect(await app.page.evaluate(`window.neloChatAuthStorage.getItem("xx-not-a-key")`)).toEqual({
      error: "Invalid Supabase auth storage key.",
    });
    expect(app.process.output()).not.toContain("[auth-storage]");
  });
});
