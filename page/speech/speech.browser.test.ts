import { afterAll, beforeAll, describe, it } from "vitest";
import type { ReplyAudio } from "../api/reply";
import { openBrowserSession, type BrowserSession } from "../testing/browser-session";
import { expectDecodeFailure, expectPlaybackFailure, expectPlayedThrough, expectReplaced } from "../testing/speech-expectations";
import { runSpeechScenario, type SpeechScenario } from "../testing/speech-scenario";
import { synthesizedReply } from "../testing/synthesized-reply";

let browser: BrowserSession;
let reply: ReplyAudio;

beforeAll(async () => {
  // An empty media type plays as WAV.
  reply = await synthesizedReply("");
  browser = await openBrowserSession(["--autoplay-policy=no-user-gesture-required"]);
  await browser.page.goto(`${browser.baseUrl}testing/speech.html`);
  await browser.page.waitForFunction(() => "velkaSpeech" in window);
});

afterAll(async () => {
  await browser?.close();
});

const run = (scenario: Omit<SpeechScenario, "audio"> & { audio?: ReplyAudio }) => browser.page.evaluate(runSpeechScenario, { audio: reply, ...scenario });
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
