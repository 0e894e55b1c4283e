import { execFileSync } from "node:child_process";
import { createDecipheriv } from "node:crypto";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { APP_BINARY, launchApp, type RunningApp } from "./harness/app";
import { start, waitUntil, type Running } from "./harness/processes";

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

  it("shows the window within the key lookup's 10 s when the Secret Service never answers", async () => {
    configHome = mkdtempSync(join(tmpdir(), "velka-auth-e2e-"));
    const bus = start("dbus-daemon", ["--session", "--nofork", "--print-address=1", `--address=unix:dir=${configHome}`]);
    let service: Running | undefined;
    try {
      await waitUntil(() => /^unix:\S+/m.test(bus.output()), "a private session bus");
      const address = /^unix:\S+/m.exec(bus.output())![0];
      const silent = start(join(dirname(APP_BINARY), "testing/silent_secret_service"), [address]);
      service = silent;
      await waitUntil(() => silent.output().includes("ready"), "the silent Secret Service");

      const started = Date.now();
      app = await launchApp({ env: { XDG_CONFIG_HOME: configHome, DBUS_SESSION_BUS_ADDRESS: address } });
      // Two D-Bus time-outs in a row used to hold it for over 50 s.
      expect(Date.now() - started).toBeLessThan(30_000);
      expect(app.process.output()).toContain("[auth-storage] encryption unavailable, falling back to plaintext: Secret Service: no answer within 10000 ms");
      expect(await app.page.evaluate(`window.neloChatAuthStorage.setItem("sb-plain", "v")`)).not.toHaveProperty("error");
      expect(await app.page.evaluate(`window.neloChatAuthStorage.getItem("sb-plain")`)).toEqual({ value: "v" });
    } finally {
      await app?.close();
      app = undefined;
      await service?.stop();
      await bus.stop();
    }
  });
});
