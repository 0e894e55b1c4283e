// The whole road on the real binary, as a new user walks it: sign in, the
// welcome dialog, pick a character, say a sentence into the microphone, the
// streamed transcript becomes a message whose reply is spoken with the mouth
// moving, the companion then speaks up on its own, the window becomes the
// wipe panel and comes back, sign out. The devstack's
// request log must show every call, in order.
import { execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { expect } from "vitest";
import type { RunningApp } from "./app";
import { launchOverOtherWindow, recordTalk, spokenOnce } from "./conversation";
import { control, LOGIN_SHOWN, MAIN_FRAME_SHOWN, resetDevstack, signInByEmail } from "./signed-in";
import { activateAppWindow, xdotool } from "./x11";

const USER = { email: "newcomer@velka.local", password: "newcomer-pass-1" };
const WELCOME = "[role=dialog][aria-label='Velka Chatへようこそ']";
const HEARD = "さんぽに いこう";
const PROACTIVE_TEXT = "なにか てつだおうか？";
const SIGN_OUT_SHOWN = "[...document.querySelectorAll('button')].some((button) => button.textContent.trim() === 'サインアウト')";
const WIPE_SHOWN = "!!document.querySelector('[data-velka-drag-region]') && !document.querySelector('header')";
// How far the haru model's own mouth opens (its dialect writes this parameter).
const MODEL_MOUTH = "ParamMouthOpenY";
const shows = (text: string) => `document.body.innerText.includes(${JSON.stringify(text)})`;

interface LoggedCall {
  service: string;
  method: string;
  path: string;
  query: Record<string, string>;
  json?: unknown;
  reply?: { didRespond?: boolean };
  stream?: { sent: string[] };
  multipart?: { parts: { name: string; value?: string }[] };
}

// One line per call; a proactive tick also says whether the companion spoke.
function describeCall(call: LoggedCall): string {
  const line = `${call.service} ${call.method} ${call.path}`;
  if (call.path === "/api/respond/proactive") return `${line} ${call.reply?.didRespond ? "spoke" : "quiet"}`;
  if (call.path === "/api/settings" && call.method === "PATCH") return `${line} ${JSON.stringify(call.json)}`;
  if (call.path === "/api/respond/manual") return `${line} ${call.multipart?.parts.find((part) => part.name === "text")?.value}`;
  if (call.path === "/api/transcribe/stream") return `${line} ${JSON.stringify(call.stream?.sent)}`;
  if (call.path === "/auth/v1/token") return `${line}?grant_type=${call.query.grant_type}`;
  return line;
}

// The calls in order, without the proactive ticks the companion let pass
// (they come every 15 s whatever the user does) and without update checks,
// which any app started on this machine makes against the same stand-in.
async function callsInOrder(): Promise<string[]> {
  const calls = await control<LoggedCall[]>("/requests");
  return calls
    .filter((call) => call.service !== "webapp" && call.method !== "OPTIONS" && !call.path.startsWith("/updates/"))
    .map(describeCall)
    .filter((line) => !line.endsWith("proactive quiet"));
}

// From now on the page keeps the widest opening of the shown model's mouth;
// each call returns it and starts over.
async function modelMouthPeak(app: RunningApp): Promise<number> {
  const { value } = await app.page.evaluate<number>(`(() => {
    const peak = window.modelMouthPeak ?? 0;
    window.modelMouthPeak = 0;
    window.modelMouthWatch ??= setInterval(() => {
      const opening = window.__velkaAvatar?.().parameterValue(${JSON.stringify(MODEL_MOUTH)}) ?? 0;
      window.modelMouthPeak = Math.max(window.modelMouthPeak, opening);
    }, 15);
    return peak;
  })()`);
  return value!;
}

/** Walks the whole road with the app at `binary`; fails as a test does. */
export async function walkTheWholeRoad(binary: string): Promise<void> {
  const setup = await launchOverOtherWindow(async () => {
    await resetDevstack();
    // A new account: the welcome dialog greets it.
    await control("/users", { method: "POST", body: { ...USER, createdAt: new Date().toISOString() } });
    await control("/scripts/stream", { method: "POST", body: [{ transcripts: [HEARD] }] });
  }, binary);
  try {
    const { app, sound } = setup;
    await signInByEmail(app, USER.email, USER.password);
    await app.page.waitFor(`!!document.querySelector("${WELCOME}")`);
    await app.page.clickButton("OK、はじめる");
    await app.page.waitFor(`!document.querySelector("${WELCOME}")`);

    await app.page.click("[role=tab][aria-label=Settings]");
    await app.page.waitFor("document.querySelectorAll('input[name=characterType]').length === 3");
    await app.page.click("input[value=haru]");
    await app.page.waitFor("document.querySelector('input[value=haru]').checked");
    await app.page.click("[role=tab][aria-label=Home]");
    await recordTalk(app);
    await modelMouthPeak(app);
    await sound.microphoneOpened();

    const sentence = join(mkdtempSync(join(process.env.VELKA_TEST_SESSION_DIR ?? tmpdir(), "whole-road-")), "sentence.wav");
    execFileSync("espeak-ng", ["-v", "ja", "-s", "140", "-w", sentence, "きょうは いい てんき ですね、さんぽに いきましょう。"]);
    const speakers = await sound.recordSpeakers();
    execFileSync("paplay", ["--device=microphone_feed", sentence], { env: { ...process.env, ...sound.env } });
    // The streamed transcript is the user's message; the reply quotes it.
    await app.page.waitFor(shows(`「${HEARD}」`), 30_000);
    await spokenOnce(app);
    expect(await speakers.stop()).toBeGreaterThan(0.05);
    expect(await modelMouthPeak(app)).toBeGreaterThan(0.5);

    // The companion speaks up at its next tick.
    await control("/options", { method: "PATCH", body: { proactiveDefault: "respond" } });
    await app.page.waitFor(shows(PROACTIVE_TEXT), 30_000);
    await spokenOnce(app);
    expect(await modelMouthPeak(app)).toBeGreaterThan(0.5);
    await control("/options", { method: "PATCH", body: { proactiveDefault: "silent" } });

    // The compact panel, and back by Escape.
    await app.page.click("button[aria-label='ワイプモード']");
    await app.page.waitFor(`${WIPE_SHOWN} && window.__velkaAvatar?.().modelPath?.includes("haru")`);
    activateAppWindow();
    xdotool("key", "Escape");
    // Back in the main frame, once the window has its size again.
    await app.page.waitFor(`${MAIN_FRAME_SHOWN} && window.innerWidth >= 640`);

    await app.page.click("[role=tab][aria-label=Settings]");
    await app.page.waitFor(SIGN_OUT_SHOWN);
    await app.page.clickButton("サインアウト");
    await app.page.waitFor(LOGIN_SHOWN);

    expect(await callsInOrder()).toEqual([
      "auth POST /auth/v1/token?grant_type=password",
      "backend GET /api/settings",
      'backend PATCH /api/settings {"characterType":"haru"}',
      `backend GET /api/transcribe/stream ["${HEARD}"]`,
      `backend POST /api/respond/manual ${HEARD}`,
      "backend POST /api/respond/proactive spoke",
      "auth POST /auth/v1/logout",
    ]);
  } finally {
    await setup.close();
  }
}
