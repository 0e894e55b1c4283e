import { execFileSync } from "node:child_process";
import { copyFileSync, mkdtempSync, readFileSync, readlinkSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { APP_BINARY, launchApp, type RunningApp } from "./harness/app";
import { hostCall, hostCallFunction } from "./harness/host-call";
import { start, waitUntil } from "./harness/processes";

const CONTROL = "http://127.0.0.1:8790";
const FAILED = "アップデートに失敗しました。時間をおいて再度お試しください。";
const BACKEND = "https://127.0.0.1:8787";
// The key `make` builds trust (scripts/dev-update-key.sh).
const UPDATE_KEY = join(process.env.XDG_CACHE_HOME ?? join(process.env.HOME ?? "", ".cache"), "velka-devstack", "update-key", "minisign.key");

const work = mkdtempSync(join(tmpdir(), "velka-update-"));
const installed = join(work, "app", "velka-chat");
let app: RunningApp | undefined;

async function control(method: string, path: string, body?: unknown): Promise<void> {
  const raw = Buffer.isBuffer(body);
  const response = await fetch(`${CONTROL}${path}`, {
    method,
    headers: { "Content-Type": raw ? "application/octet-stream" : "application/json" },
    body: raw ? new Uint8Array(body) : body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${await response.text()}`);
}

// The `velka-chat` of `folder` (the running build's by default) packed as a
// release archive (gzip level 0 leaves it compressible, for a server that
// compresses in transit).
function packBuild(level: number, folder = join(work, "app")): Buffer {
  const tar = execFileSync("tar", ["-C", folder, "-cf", "-", "velka-chat"], { maxBuffer: 1 << 30 });
  return gzipSync(tar, { level });
}

function sign(archive: Buffer, key = UPDATE_KEY): string {
  const file = join(work, "archive.tar.gz");
  writeFileSync(file, archive);
  execFileSync("minisign", ["-S", "-q", "-s", key, "-m", file, "-t", "velka e2e"], { stdio: ["ignore", "ignore", "inherit"] });
  return readFileSync(`${file}.minisig`).toString("base64");
}

async function publish(version: string, archive: Buffer, signature: string, query = "") {
  await control("PUT", `/updates/velka-chat.tar.gz${query}`, archive);
  await control("PUT", "/updates/latest.json", {
    version,
    notes: "e2e",
    pub_date: "2026-12-15T09:00:00Z",
    platforms: { "linux-x86_64": { url: `${BACKEND}/updates/velka-chat.tar.gz`, signature } },
  });
}

interface Check {
  update: { rid: number; version: string; currentVersion: string } | null;
}
interface Install {
  events: { event: string; data?: { contentLength?: number | null; chunkLength?: number } }[];
  error?: string;
}

// A bridge call inside an evaluated script where `host` is hostCallFunction; `args` is script text.
const call = (cmd: string, args: string) => `host(${JSON.stringify(cmd)}, ${args})`;

async function check(timeoutMs = 15000): Promise<Check> {
  const result = await app!.page.evaluate<Check>(`(async () => {
    const host = ${hostCallFunction};
    return { update: await ${call("shell:updater.check", `{ timeoutMs: ${timeoutMs} }`)} };
  })()`);
  if (result.error) throw new Error(JSON.stringify(result.error));
  return result.value!;
}

// Downloads and installs update `rid` through the bridge, collecting the events of its channel.
async function install(rid: number): Promise<Install> {
  const result = await app!.page.evaluate<Install>(`(async () => {
    const host = ${hostCallFunction};
    const channel = "updater://e2e/" + Math.random();
    const id = await ${call("shell:event.listen", "{ event: channel, target: 'any' }")};
    const events = [];
    const deliver = window.__velkaShell.deliver;
    window.__velkaShell.deliver = (d) => (d.id === id ? events.push(d.payload) : deliver(d));
    try {
      await ${call("shell:updater.download_and_install", `{ rid: ${rid}, channel, timeoutMs: 600000 }`)};
      return { events };
    } catch (error) {
      return { events, error: String(error) };
    } finally {
      window.__velkaShell.deliver = deliver;
      await ${call("shell:event.unlisten", "{ event: channel, id }")};
    }
  })()`);
  if (result.error) throw new Error(JSON.stringify(result.error));
  return result.value!;
}

const received = (events: Install["events"]) => events.reduce((sum, e) => sum + (e.data?.chunkLength ?? 0), 0);
const inode = () => statSync(installed).ino;

beforeAll(async () => {
  execFileSync("mkdir", ["-p", join(work, "app")]);
  copyFileSync(APP_BINARY, installed);
  execFileSync("chmod", ["755", installed]);
  await control("POST", "/reset");
});

afterAll(async () => {
  await app?.close();
  await control("POST", "/reset").catch(() => undefined);
  rmSync(work, { recursive: true, force: true });
});

describe("updates", () => {
  it("checks, downloads and installs through the bridge against the devstack", async () => {
    app = await launchApp({ binary: installed });
    const build = readFileSync(installed);
    const archive = packBuild(1);
    const signature = sign(archive);

    // Equal and older versions are no update.
    for (const version of ["0.1.2", "0.1.1"]) {
      await publish(version, archive, signature);
      expect((await check()).update, version).toBeNull();
    }

    // A manifest that never comes fails at the time-out.
    await control("POST", "/scripts/update-manifest", { stall: true });
    await expect(check(300)).rejects.toThrow(/timed out/);

    // No content length: Started carries null; every byte is reported once.
    await publish("0.2.0", archive, signature, "?delivery=chunked");
    const offered = (await check()).update!;
    expect(offered).toMatchObject({ version: "0.2.0", currentVersion: "0.1.2" });
    let before = inode();
    const chunked = await install(offered.rid);
    expect(chunked.error).toBeUndefined();
    expect(chunked.events[0]).toEqual({ event: "Started", data: { contentLength: null } });
    expect(chunked.events.at(-1)).toEqual({ event: "Finished" });
    expect(received(chunked.events)).toBe(archive.length);
    expect(inode()).not.toBe(before);
    expect(readFileSync(installed).equals(build)).toBe(true);

    // Compressed in transit: more bytes arrive than were announced.
    const loose = packBuild(0);
    await publish("0.2.0", loose, sign(loose), "?delivery=gzip");
    const compressed = await install((await check()).update!.rid);
    expect(compressed.error).toBeUndefined();
    const announced = compressed.events[0].data!.contentLength!;
    expect(received(compressed.events)).toBe(loose.length);
    expect(received(compressed.events)).toBeGreaterThan(announced);

    // A damaged archive fails its signature and leaves the executable; the
    // same update installs once the server has the right file.
    const damaged = Buffer.from(archive);
    damaged[damaged.length >> 1] ^= 0x01;
    await publish("0.2.0", archive, signature);
    const rid = (await check()).update!.rid;
    await control("PUT", "/updates/velka-chat.tar.gz", damaged);
    before = inode();
    const refused = await install(rid);
    expect(refused.error).toBe("the signature does not match the update");
    expect(inode()).toBe(before);
    expect(readFileSync(installed).equals(build)).toBe(true);
    await control("PUT", "/updates/velka-chat.tar.gz", archive);
    expect((await install(rid)).error).toBeUndefined();
    expect(inode()).not.toBe(before);
  });

  it("answers a restart into a file the system cannot start with the reason, and runs on in the prompt", async () => {
    app ??= await launchApp({ binary: installed });
    const pid = app.process.child.pid!;
    // A release that installs but cannot be started: its interpreter is missing.
    const release = join(work, "release");
    execFileSync("mkdir", ["-p", release]);
    writeFileSync(join(release, "velka-chat"), "#!/nonexistent/interpreter\n", { mode: 0o755 });
    const archive = packBuild(1, release);
    await publish("0.3.0", archive, sign(archive));

    await app.page.execute("location.reload(); return null;");
    await app.page.waitFor(`document.querySelector("aside")?.textContent.includes("バージョン 0.3.0 を利用できます")`);
    await app.page.clickButton("更新して再起動");
    await app.page.waitFor(`document.querySelector("aside p.text-err")?.textContent === ${JSON.stringify(FAILED)}`);
    expect(await app.page.execute("return document.querySelector('aside button:last-child').disabled")).toBe(false);
    expect(readFileSync(installed, "utf8")).toBe("#!/nonexistent/interpreter\n");

    const restart = await app.page.evaluate(hostCall("shell:process.restart", {}));
    expect(restart.error).toBe("restart failed: No such file or directory");
    expect(app.process.child.exitCode).toBeNull();
    expect(readlinkSync(`/proc/${pid}/exe`)).toMatch(/\(deleted\)$/);

    // With a runnable file back, a later launch still hands over to this process.
    copyFileSync(APP_BINARY, installed);
    expect(await start(installed, []).exited).toBe(0);
    expect(app.process.child.exitCode).toBeNull();
  });

  it("offers the update in the prompt, installs it with progress and restarts into the new file", async () => {
    app ??= await launchApp({ binary: installed });
    const archive = packBuild(1);
    const damaged = Buffer.from(archive);
    damaged[100] ^= 0x01;
    await publish("0.2.0", damaged, sign(archive));
    const pid = app.process.child.pid!;
    const before = inode();
    const checks = async () => ((await (await fetch(`${CONTROL}/requests?path=/updates/latest.json`)).json()) as unknown[]).length;

    await app.page.execute("location.reload(); return null;");
    await app.page.waitFor(`document.querySelector("aside")?.textContent.includes("バージョン 0.2.0 を利用できます")`);
    const checksBefore = await checks();

    // The first attempt fails its signature: the failure line, nothing installed.
    await app.page.clickButton("更新して再起動");
    await app.page.waitFor(`document.querySelector("aside p.text-err")?.textContent === ${JSON.stringify(FAILED)}`);
    expect(await app.page.execute("return document.querySelector('aside button:last-child').disabled")).toBe(false);
    expect(inode()).toBe(before);

    // The retry gets the right archive, slowly enough to watch.
    await control("PUT", "/updates/velka-chat.tar.gz?chunkDelayMs=10", archive);
    await app.page.clickButton("更新して再起動");

    // Watch the progress line until the page goes away with the restart.
    const seen = new Set<string>();
    await waitUntil(
      async () => {
        const text = await app!.page
          .execute<string | null>(`return document.querySelector("aside p.mt-1.text-xs.text-ink-muted:not(.leading-relaxed)")?.textContent ?? null`)
          .catch(() => "gone");
        if (text) seen.add(text);
        return inode() !== before && readlinkSync(`/proc/${pid}/exe`) === installed;
      },
      "the update to install and the app to restart into it",
      60000,
    );
    const percents = [...seen]
      .map((t) => /(\d+)%$/.exec(t)?.[1])
      .filter(Boolean)
      .map(Number);
    expect(percents.length, [...seen].join(" | ")).toBeGreaterThan(1);
    expect(percents.some((p) => p > 0 && p < 100)).toBe(true);

    // The same process, now running the new file, loads the page (which
    // checks again) and is still the only instance.
    await waitUntil(async () => (await checks()) > checksBefore, "the restarted app to check for updates", 30000);
    expect(app.process.child.exitCode).toBeNull();
    expect(await start(installed, []).exited).toBe(0);
  });
});
