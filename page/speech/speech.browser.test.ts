import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { createServer, type ViteDevServer } from "vite";
import { afterAll, beforeAll, describe, it } from "vitest";
import type { ReplyAudio } from "../api/reply";
import { expectDecodeFailure, expectPlaybackFailure, expectPlayedThrough, expectReplaced } from "../testing/speech-expectations";
import { runSpeechScenario, type SpeechScenario } from "../testing/speech-scenario";
import { synthesizedReply } from "../testing/synthesized-reply";

let server: ViteDevServer;
let userDataDir: string;
let context: BrowserContext;
let page: Page;
let reply: ReplyAudio;

beforeAll(async () => {
  // An empty media type plays as WAV.
  reply = await synthesizedReply("");

  server = await createServer({
    configFile: resolve("vite.config.ts"),
    logLevel: "error",
    server: { host: "127.0.0.1", port: 0, hmr: false },
  });
  await server.listen();
  userDataDir = await mkdtemp(join(tmpdir(), "velka-chromium-"));
  context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: "/usr/bin/chromium",
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--autoplay-policy=no-user-gesture-required"],
  });
  page = context.pages()[0] ?? (await context.newPage());
  await page.goto(`${server.resolvedUrls!.local[0]}testing/speech.html`);
  await page.waitForFunction(() => "velkaSpeech" in window);
});

afterAll(async () => {
  await context?.close();
  await server?.close();
  if (userDataDir) await rm(userDataDir, { recursive: true, force: true });
});

const run = (scenario: Omit<SpeechScenario, "audio"> & { audio?: ReplyAudio }) =>
  page.evaluate(runSpeechScenario, { audio: reply, ...scenario });
const AUDIBLE = { voiceVolume: 0.8, isMuted: false };

describe("reply playback in Chromium", () => {
  it("plays a synthesized reply with an empty media type as WAV and moves the mouth", async () => {
    expectPlayedThrough(await run({ kind: "play", settings: AUDIBLE }));
  });

  it.each([
    ["muted", { voiceVolume: 1, isMuted: true }],
    ["at volume 0", { voiceVolume: 0, isMuted: false }],
  ])("moves the mouth %s", async (_name, settings) => {
    expectPlayedThrough(await run({ kind: "play", settings }));
  });

  it("stops the reply playing when a newer one comes", async () => {
    expectReplaced(await run({ kind: "replace", settings: AUDIBLE }));
  });

  it("ends a reply with invalid Base64 without playing it", async () => {
    expectDecodeFailure(await run({ kind: "play", settings: AUDIBLE, audio: { audioBase64: "not base64!" } }));
  });

  it("logs and ends a reply that cannot be played", async () => {
    const notSound = Buffer.from("this is no sound file").toString("base64");
    expectPlaybackFailure(await run({ kind: "play", settings: AUDIBLE, audio: { audioBase64: notSound } }));
  });
});
