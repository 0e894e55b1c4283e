// `npm run devstack` as a process, its certificate and configuration, and the web application's callback page.
import { spawn, type ChildProcess } from "node:child_process";
import { X509Certificate } from "node:crypto";
import { mkdtemp, readFile, rm, stat, writeFile } from "node:fs/promises";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Agent, fetch as undiciFetch } from "undici";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ensureCert } from "../src/cert.ts";
import { readBuildConfig } from "../../../config/build-config.mjs";
import { DEFAULT_PORTS, ports, publishableKey } from "../src/config.ts";
import { startTestStack, type TestStack } from "./helpers.ts";

const root = join(import.meta.dirname, "..");

interface Run {
  child: ChildProcess;
  output: () => string;
  exit: Promise<number | null>;
}

function startDevstack(env: Record<string, string>): Run {
  const child = spawn(process.execPath, ["--import", "tsx", "src/main.ts"], {
    cwd: root,
    env: { ...process.env, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  child.stdout!.on("data", (chunk) => (output += chunk));
  child.stderr!.on("data", (chunk) => (output += chunk));
  const exit = new Promise<number | null>((resolve) => child.once("exit", (code) => resolve(code)));
  return { child, output: () => output, exit };
}

async function ready(run: Run): Promise<Record<string, string>> {
  const deadline = Date.now() + 30_000;
  while (!run.output().includes("devstack ready\n")) {
    if (run.child.exitCode !== null) throw new Error(`devstack exited: ${run.output()}`);
    if (Date.now() > deadline) throw new Error(`devstack not ready: ${run.output()}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return Object.fromEntries(
    run
      .output()
      .split("\n")
      .filter((line) => line.includes(": "))
      .map((line) => [line.slice(0, line.indexOf(": ")), line.slice(line.indexOf(": ") + 2)]),
  );
}

describe("npm run devstack (the process)", () => {
  let cache: string;
  beforeAll(async () => {
    cache = await mkdtemp(join(tmpdir(), "velka-devstack-cache-"));
  });
  afterAll(() => rm(cache, { recursive: true, force: true }));

  it("prints URLs, key and demo account, serves, stops on SIGTERM, and reuses its certificate and secret", async () => {
    const env = {
      XDG_CACHE_HOME: cache,
      VELKA_DEVSTACK_AUTH_PORT: "0",
      VELKA_DEVSTACK_BACKEND_PORT: "0",
      VELKA_DEVSTACK_WEBAPP_PORT: "0",
      VELKA_DEVSTACK_CONTROL_PORT: "0",
      VELKA_SUPABASE_PUBLISHABLE_KEY: "sb_publishable_processTestKey_0123456789abcd",
    };
    const first = startDevstack(env);
    const lines = await ready(first);
    expect(lines["publishable key"]).toBe(env.VELKA_SUPABASE_PUBLISHABLE_KEY);
    expect(lines["demo account"]).toBe("demo@velka.local / velka-demo");
    expect(lines["auth service"]).toMatch(/^https:\/\/127\.0\.0\.1:\d+$/);
    expect(lines["companion backend"]).toMatch(/^https:\/\/127\.0\.0\.1:\d+$/);
    expect(lines["web application"]).toMatch(/^http:\/\/localhost:\d+$/);
    const dir = join(cache, "velka-devstack");
    expect(lines.certificate).toBe(`${join(dir, "cert.pem")} (new)`);
    expect((await stat(join(dir, "key.pem"))).mode & 0o777).toBe(0o600);
    expect((await stat(join(dir, "jwt-secret"))).mode & 0o777).toBe(0o600);
    const cert = await readFile(join(dir, "cert.pem"), "utf8");
    const x509 = new X509Certificate(cert);
    expect(x509.checkIP("127.0.0.1")).toBe("127.0.0.1");
    expect(x509.checkHost("localhost")).toBe("localhost");

    const agent = new Agent({ connect: { ca: cert } });
    const signIn = await undiciFetch(`${lines["auth service"]}/auth/v1/token?grant_type=password`, {
      method: "POST",
      headers: { apikey: env.VELKA_SUPABASE_PUBLISHABLE_KEY, "content-type": "application/json" },
      body: JSON.stringify({ email: "demo@velka.local", password: "velka-demo" }),
      dispatcher: agent,
    });
    expect(signIn.status).toBe(200);
    const accessToken = ((await signIn.json()) as { access_token: string }).access_token;

    first.child.kill("SIGTERM");
    expect(await first.exit).toBe(0);
    expect(first.output()).toContain("devstack stopped");

    const second = startDevstack(env);
    const again = await ready(second);
    expect(again.certificate).toBe(join(dir, "cert.pem"));
    expect(await readFile(join(dir, "cert.pem"), "utf8")).toBe(cert);
    // Tokens survive a restart: the signing secret was kept.
    const settings = await undiciFetch(`${again["companion backend"]}/api/settings`, {
      headers: { authorization: `Bearer ${accessToken}` },
      dispatcher: agent,
    });
    expect(settings.status).toBe(200);
    second.child.kill("SIGINT");
    expect(await second.exit).toBe(0);
    await agent.close();
  });
});

describe("certificate and configuration", () => {
  it("replaces an unusable certificate but never a valid one", async () => {
    const dir = await mkdtemp(join(tmpdir(), "velka-devstack-cert-"));
    try {
      await writeFile(join(dir, "cert.pem"), "not a certificate");
      await writeFile(join(dir, "key.pem"), "not a key");
      const made = await ensureCert(dir);
      expect(made.generated).toBe(true);
      const kept = await ensureCert(dir);
      expect(kept.generated).toBe(false);
      expect(kept.certPem).toBe(made.certPem);
    } finally {
      await rm(dir, { recursive: true, force: true });
    }
  });

  it("takes the publishable key from the build defaults unless the environment sets it, even empty", () => {
    const fromDefaults = readBuildConfig({}).VELKA_SUPABASE_PUBLISHABLE_KEY;
    expect(fromDefaults).toHaveLength(46);
    expect(publishableKey({})).toBe(fromDefaults);
    expect(publishableKey({ VELKA_SUPABASE_PUBLISHABLE_KEY: "other" })).toBe("other");
    expect(publishableKey({ VELKA_SUPABASE_PUBLISHABLE_KEY: "" })).toBe("");
    expect(ports({})).toEqual(DEFAULT_PORTS);
    expect(ports({ VELKA_DEVSTACK_CONTROL_PORT: "0", VELKA_SUPABASE_URL: "https://127.0.0.1:6000" })).toMatchObject({ control: 0, auth: 6000 });
  });
});

describe("web application", () => {
  let t: TestStack;
  beforeAll(async () => {
    t = await startTestStack();
  });
  afterAll(() => t.close());

  it("forwards /desktop-auth/callback to the deep link: a page for browsers, a 302 for plain clients", async () => {
    const url = `${t.stack.urls.webapp}/desktop-auth/callback?code=c0de-1&sb=%E3%81%82`;
    const plain = await fetch(url, { redirect: "manual" });
    expect(plain.status).toBe(302);
    expect(plain.headers.get("location")).toBe("nelochat://auth/callback?code=c0de-1&sb=%E3%81%82");
    const page = await fetch(url, { headers: { accept: "text/html,application/xhtml+xml" } });
    expect(page.status).toBe(200);
    const html = await page.text();
    expect(html).toContain('href="nelochat://auth/callback?code=c0de-1&amp;sb=%E3%81%82"');
    expect(html).toContain("location.replace");
    const failed = await fetch(`${t.stack.urls.webapp}/desktop-auth/callback?error=access_denied&error_description=%E5%A4%B1%E6%95%97`, { redirect: "manual" });
    expect(new URL(failed.headers.get("location")!).searchParams.get("error_description")).toBe("失敗");
  });
});

describe("control API", () => {
  let t: TestStack;
  beforeAll(async () => {
    t = await startTestStack();
  });
  afterAll(() => t.close());

  // A test that blocks its event loop between two calls must find its connection still open.
  it("keeps an idle connection open past Node's 5 s keep-alive time-out", async () => {
    const { hostname, port } = new URL(t.stack.urls.control);
    const socket = connect(Number(port), hostname);
    const answer = () => new Promise<string>((resolve) => socket.once("data", (chunk) => resolve(String(chunk))));
    const closed = new Promise<string>((resolve) => socket.once("close", () => resolve("closed")));
    const request = "GET /health HTTP/1.1\r\nHost: control\r\nConnection: keep-alive\r\n\r\n";

    socket.write(request);
    expect(await answer()).toMatch(/^HTTP\/1.1 200/);
    const idle = await Promise.race([closed, new Promise<string>((resolve) => setTimeout(() => resolve("open"), 7000))]);
    expect(idle).toBe("open");
    socket.write(request);
    expect(await answer()).toMatch(/^HTTP\/1.1 200/);
    socket.destroy();
  }, 20_000);
});
