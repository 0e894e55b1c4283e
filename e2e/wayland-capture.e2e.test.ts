import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { launchApp, type RunningApp } from "./harness/app";
import { backendRequests, formOf } from "./harness/conversation";
import { hostCall } from "./harness/host-call";
import { start, waitUntil, type Running } from "./harness/processes";
import { DEMO, resetDevstack, signInByEmail } from "./harness/signed-in";

// Runs inside scripts/with-wayland-session.sh (sway, XWayland, PipeWire and
// the desktop portal, whose chooser stands in for the sharing dialog).
const SESSION = process.env.VELKA_WAYLAND_SESSION_DIR;
const MANUAL = "/api/respond/manual";
const ENTER = "\uE007";
const GREEN = [0x33, 0xcc, 0x66];
const WINDOW = { x: 200, y: 150, width: 800, height: 600 };

const consents = () => (existsSync(join(SESSION!, "consent.log")) ? readFileSync(join(SESSION!, "consent.log"), "utf8").split("\n").filter(Boolean).length : 0);
const sway = (...args: string[]) => execFileSync("swaymsg", args, { encoding: "utf8" });

let greenWindow: Running | undefined;
let app: RunningApp | undefined;
let profile: string;

async function launch(): Promise<RunningApp> {
  app = await launchApp({ env: { XDG_CONFIG_HOME: join(profile, "config"), XDG_DATA_HOME: join(profile, "data") } });
  // Notes every capture the page asks for, with its options and outcome.
  await app.page.evaluate(`(() => {
    const bridge = window.neloChatCapture;
    const frames = bridge.frames.bind(bridge);
    window.e2eCaptures = [];
    bridge.frames = async (options) => {
      const entry = { options: options ?? null };
      window.e2eCaptures.push(entry);
      try {
        const result = await frames(options);
        entry.bytes = Array.from(result[0].imageBytes);
        return result;
      } catch (error) {
        entry.error = String(error);
        throw error;
      }
    };
  })()`);
  return app;
}

// The colour of one pixel of a JPEG, decoded by the web view.
async function pixelOf(running: RunningApp, bytes: number[], x: number, y: number) {
  const { value, error } = await running.page.evaluate<{ rgb: number[]; width: number; height: number }>(`(async () => {
    const bitmap = await createImageBitmap(new Blob([new Uint8Array(${JSON.stringify(bytes)})], { type: "image/jpeg" }));
    const canvas = document.createElement("canvas");
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext("2d");
    context.drawImage(bitmap, 0, 0);
    return { rgb: Array.from(context.getImageData(${x}, ${y}, 1, 1).data.slice(0, 3)), width: bitmap.width, height: bitmap.height };
  })()`);
  expect(error).toBeUndefined();
  return value!;
}

async function capture(running: RunningApp, mayAsk: boolean) {
  return running.page.evaluate<{ imageBase64: string }[]>(hostCall("capture_frames", { mayAsk }));
}

describe.skipIf(!SESSION)("screen capture on a Wayland desktop", () => {
  beforeAll(async () => {
    profile = mkdtempSync(join(SESSION!, "profile-"));
    greenWindow = start("foot", ["-a", "velka-green", "-o", "colors.background=33cc66", "sh", "-c", "sleep 100000"]);
    await waitUntil(() => sway("-t", "get_tree").includes("velka-green"), "the Wayland window");
    sway(`[app_id="velka-green"] floating enable, resize set ${WINDOW.width} ${WINDOW.height}, move position ${WINDOW.x} ${WINDOW.y}`);
  });

  afterEach(async () => {
    await app?.close();
    app = undefined;
  });

  afterAll(async () => {
    await greenWindow?.stop();
  });

  it("a typed message carries a frame of the screen showing the Wayland window; a restart asks no more", async () => {
    await resetDevstack();
    const running = await launch();
    await signInByEmail(running, DEMO.email, DEMO.password);
    await running.page.click("button[aria-label=ミュート]");
    const before = (await backendRequests(MANUAL)).length;
    await running.page.type("textarea", "みえる？" + ENTER);
    await waitUntil(async () => (await backendRequests(MANUAL)).length > before, "the manual send");

    const { value: captures } = await running.page.evaluate<{ options: { mayAsk?: boolean } | null; bytes?: number[]; error?: string }[]>("window.e2eCaptures");
    const sent = captures!.find((entry) => entry.options?.mayAsk === true);
    expect(sent?.error).toBeUndefined();
    const { files } = formOf((await backendRequests(MANUAL)).at(-1)!);
    expect(files.screenImage[0]).toMatchObject({ contentType: "image/jpeg", size: sent!.bytes!.length });
    const centre = await pixelOf(running, sent!.bytes!, WINDOW.x + WINDOW.width / 2, WINDOW.y + WINDOW.height / 2);
    expect({ width: centre.width, height: centre.height }).toEqual({ width: 1920, height: 1080 });
    centre.rgb.forEach((channel, i) => expect(Math.abs(channel - GREEN[i])).toBeLessThanOrEqual(12));
    expect(consents()).toBe(1);
    const token = join(profile, "config", "app.velka.chat", "screen-cast-token");
    expect(statSync(token).mode & 0o777).toBe(0o600);
    await running.close();
    app = undefined;

    // The stored token brings the same screen back without the chooser.
    const again = await launch();
    const { value, error } = await capture(again, false);
    expect(error).toBeUndefined();
    expect(value).toHaveLength(1);
    expect(consents()).toBe(1);
  }, 120_000);

  it("after a declined dialog a proactive capture asks no more; the next message's capture asks again", async () => {
    rmSync(join(profile, "config"), { recursive: true, force: true });
    writeFileSync(join(SESSION!, "decline"), "");
    const running = await launch();
    const asked = consents();
    try {
      expect((await capture(running, true)).error).toMatch(/declined/);
      expect(consents()).toBe(asked + 1);
      const tick = await capture(running, false);
      expect(tick.error).toMatch(/declined.*asks again/);
      expect(consents()).toBe(asked + 1);
    } finally {
      rmSync(join(SESSION!, "decline"));
    }
    expect((await capture(running, true)).error).toBeUndefined();
    expect(consents()).toBe(asked + 2);
  }, 60_000);

  it("when the portal goes away the capture fails with a clear text, a tick asks no more, and the app keeps running", async () => {
    const running = await launch();
    expect((await capture(running, false)).error).toBeUndefined();
    const [backend] = readFileSync(join(SESSION!, "portal.pids"), "utf8").trim().split(" ");
    process.kill(Number(backend), "SIGTERM");
    await waitUntil(async () => (await capture(running, false)).error !== undefined, "the capture to fail", 10_000);
    const asked = consents();
    const tick = await capture(running, false);
    expect(tick.error).toMatch(/screen sharing was stopped|portal went away|asks again/);
    expect(consents()).toBe(asked);
    expect(running.process.child.exitCode).toBeNull();
    const { value } = await running.page.evaluate<boolean>("!!window.neloChat");
    expect(value).toBe(true);
  }, 60_000);
});
