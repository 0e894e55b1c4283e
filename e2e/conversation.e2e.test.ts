import { execFile, execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { RunningApp } from "./harness/app";
import { backendRequests, formOf, launchOverOtherWindow, recordTalk, spokenOnce, takeTalkLog, type CompanionSetup } from "./harness/conversation";
import { waitUntil } from "./harness/processes";
import { control, DEMO, resetDevstack, signInByEmail } from "./harness/signed-in";

// One signed-in app for the whole conversation, with another app's window
// beneath it, as the window the user works in.
const MANUAL = "/api/respond/manual";
const ENTER = "\uE007";
const THINKING = "document.querySelector('[role=status][aria-label=AIが応答を考えています]')";
const ERROR_BAR = "document.querySelector('[role=alert]')";
const defaultReply = (text: string) => `「${text}」、ちゃんと きこえたよ。がめんを 1まい みたよ。`;
const shows = (text: string) => `document.body.innerText.includes(${JSON.stringify(text)})`;

let setup: CompanionSetup;
let app: RunningApp;

beforeAll(async () => {
  setup = await launchOverOtherWindow(resetDevstack);
  app = setup.app;
  await signInByEmail(app, DEMO.email, DEMO.password);
  await recordTalk(app);
}, 90_000);

afterAll(() => setup?.close());

async function typeAndEnter(text: string): Promise<void> {
  await app.page.type("textarea", text + ENTER);
}

async function manualRequestsAfter(count: number) {
  await waitUntil(async () => (await backendRequests(MANUAL)).length > count, "a manual send");
  return backendRequests(MANUAL);
}

describe("a typed conversation on the real binary", () => {
  it("the voice button shows listening, then speaking while the microphone hears speech; the transcript is sent and answered", async () => {
    const button = (label: string) => `document.querySelector('form button[aria-label=${JSON.stringify(label)}]')`;
    await app.page.waitFor(button("音声入力オン: 聞き取り中 (クリックでオフ)"), 20_000);
    await setup.sound.microphoneOpened();
    const speech = join(mkdtempSync(join(process.env.VELKA_TEST_SESSION_DIR ?? tmpdir(), "speech-")), "speech.wav");
    execFileSync("espeak-ng", ["-v", "ja", "-s", "140", "-w", speech, "こんにちは、きょうは いい てんき ですね。"]);
    await takeTalkLog(app);
    const playing = execFile("paplay", ["--device=microphone_feed", speech], { env: { ...process.env, ...setup.sound.env } });
    try {
      await app.page.waitFor(button("音声入力中…"), 10_000);
      await app.page.waitFor(button("音声入力オン: 聞き取り中 (クリックでオフ)"), 10_000);
    } finally {
      playing.kill();
    }
    // The stand-in transcribes any speech as "こんにちは（N.Nびょう）".
    const [spoken] = await manualRequestsAfter(0);
    const transcript = formOf(spoken).fields.text ?? "";
    expect(transcript).toMatch(/^こんにちは（\d+\.\dびょう）$/);
    await app.page.waitFor(shows(defaultReply(transcript)));
    await spokenOnce(app);
  });

  it("Enter sends the text with one fresh JPEG frame; the reply is shown and spoken", async () => {
    await takeTalkLog(app);
    const before = (await backendRequests(MANUAL)).length;
    const speakers = await setup.sound.recordSpeakers();
    await typeAndEnter("こんにちは");
    await app.page.waitFor(shows(defaultReply("こんにちは")));
    await spokenOnce(app);
    expect(await speakers.stop()).toBeGreaterThan(0.05);
    expect(await app.page.evaluate<string>(`document.querySelector("textarea").value`)).toEqual({ value: "" });

    const requests = await backendRequests(MANUAL);
    expect(requests).toHaveLength(before + 1);
    const { fields, files } = formOf(requests.at(-1)!);
    expect(fields).toEqual({ text: "こんにちは", synthesizeAudio: "true" });
    expect(files.screenImage).toHaveLength(1);
    expect(files.screenImage[0]).toMatchObject({ contentType: "image/jpeg" });
    expect(files.screenImage[0].size).toBeGreaterThan(1000);
  });

  it("muted, it asks for no speech and speaks nothing", async () => {
    await app.page.click("button[aria-label=ミュート]");
    await takeTalkLog(app);
    let unmuted = false;
    try {
      const before = (await backendRequests(MANUAL)).length;
      await typeAndEnter("しずかに");
      await app.page.waitFor(shows(defaultReply("しずかに")));
      const requests = await backendRequests(MANUAL);
      expect(requests).toHaveLength(before + 1);
      expect(formOf(requests.at(-1)!).fields.synthesizeAudio).toBe("false");

      // The next reply, unmuted, is spoken: the one playback since the muted
      // send, and it started after the next message went out.
      await app.page.click("button[aria-label=ミュート解除]");
      unmuted = true;
      await typeAndEnter("きこえる");
      const nextSentAt = Date.parse((await manualRequestsAfter(before + 1)).at(-1)!.time);
      await app.page.waitFor(shows(defaultReply("きこえる")));
      const { startedAt } = await spokenOnce(app);
      expect(startedAt[0]).toBeGreaterThanOrEqual(nextSentAt);
    } finally {
      if (!unmuted) await app.page.click("button[aria-label=ミュート解除]");
    }
  });

  it("a 502 with an HTML page shows the error bar; もう一度送る sends the text again and the bar goes", async () => {
    await control("/scripts/manual", { method: "POST", body: { status: 502, html: "<h1>Bad Gateway</h1>" } });
    const before = (await backendRequests(MANUAL)).length;
    await typeAndEnter("とどいて");
    await app.page.waitFor(`${ERROR_BAR}?.innerText.includes("送れなかったみたい")`);
    await app.page.clickButton("もう一度送る");
    await app.page.waitFor(shows(defaultReply("とどいて")));
    await app.page.waitFor(`!${ERROR_BAR}`);

    const requests = await backendRequests(MANUAL);
    expect(requests.slice(before).map((request) => [request.status, formOf(request).fields.text])).toEqual([
      [502, "とどいて"],
      [200, "とどいて"],
    ]);
    expect(app.process.output()).toContain("[chat] manual send failed");
  });

  it("a second message while a slow reply is pending aborts the first; only the second is answered", async () => {
    await takeTalkLog(app);
    await control("/scripts/manual", { method: "POST", body: { delayMs: 8000, text: "おそい へんじ" } });
    const before = (await backendRequests(MANUAL)).length;
    await typeAndEnter("ひとつめ");
    await manualRequestsAfter(before);
    await app.page.waitFor(THINKING);
    // As a transcript would: the inputs refuse while a send is in flight.
    await app.page.evaluate(`window.velkaConversation.send("ふたつめ")`);
    await app.page.waitFor(shows(defaultReply("ふたつめ")));
    await app.page.waitFor(`!${THINKING}`);
    await spokenOnce(app);

    // The stand-in never answers a request once it is aborted.
    await waitUntil(async () => (await backendRequests(MANUAL)).at(before)?.aborted === true, "the first request to be aborted");
    expect(await app.page.evaluate(shows("おそい へんじ"))).toEqual({ value: false });
  });

  it("the Enter that ends an IME composition sends nothing; a plain Enter afterwards does", async () => {
    const before = (await backendRequests(MANUAL)).length;
    await app.page.type("textarea", "日本語");
    // What WebKit delivers for a conversion confirmed with Enter, in one event turn.
    await app.page.evaluate(`(() => {
      const input = document.querySelector("textarea");
      const enter = (init) => input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true, ...init }));
      input.dispatchEvent(new CompositionEvent("compositionstart", { bubbles: true }));
      enter({ isComposing: true, keyCode: 229 });
      input.dispatchEvent(new CompositionEvent("compositionend", { bubbles: true, data: "日本語" }));
      enter({ keyCode: 13 });
    })()`);
    // Had the composition's Enter sent, the text would have gone with it and
    // this later send would carry only the added word.
    await typeAndEnter("です");
    await app.page.waitFor(shows(defaultReply("日本語です")));
    const sent = (await backendRequests(MANUAL)).slice(before);
    expect(sent.map((request) => formOf(request).fields.text)).toEqual(["日本語です"]);
  });
});
