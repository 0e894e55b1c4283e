// The whole road on the real binary, as a new user walks it: sign in, the
// welcome dialog, pick a character, say a sentence into the microphone, the
// streamed transcript becomes a message whose reply is spoken with the mouth
// moving, the companion then speaks up on its own, sign out. The devstack's
// request log must show every call, in order.
import { execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchOverOtherWindow, recordTalk, spokenOnce, type CompanionSetup } from "./harness/conversation";
import { waitUntil } from "./harness/processes";
import { control, LOGIN_SHOWN, resetDevstack, signInByEmail } from "./harness/signed-in";

const USER = { email: "newcomer@velka.local", password: "newcomer-pass-1" };
const WELCOME = "[role=dialog][aria-label='Velka Chatへようこそ']";
const HEARD = "さんぽに いこう";
const PROACTIVE_TEXT = "なにか てつだおうか？";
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

let setup: CompanionSetup;

beforeAll(async () => {
  setup = await launchOverOtherWindow(async () => {
    await resetDevstack();
    // A new account: the welcome dialog greets it.
    await control("/users", { method: "POST", body: { ...USER, createdAt: new Date().toISOString() } });
    await control("/scripts/stream", { method: "POST", body: [{ transcripts: [HEARD] }] });
  });
}, 90_000);

afterAll(() => setup?.close());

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

describe("the whole road on the real binary", () => {
  it("signs in, greets, takes a character, answers aloud, speaks up on its own and signs out", async () => {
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
    await waitUntil(() => sound.microphoneReaders().length === 1, "the app to open the microphone");

    const sentence = join(mkdtempSync(join(process.env.VELKA_TEST_SESSION_DIR ?? tmpdir(), "whole-road-")), "sentence.wav");
    execFileSync("espeak-ng", ["-v", "ja", "-s", "140", "-w", sentence, "きょうは いい てんき ですね、さんぽに いきましょう。"]);
    const speakers = await sound.recordSpeakers();
    execFileSync("paplay", ["--device=microphone_feed", sentence], { env: { ...process.env, ...sound.env } });
    // The streamed transcript is the user's message; the reply quotes it.
    await app.page.waitFor(shows(`「${HEARD}」`), 30_000);
    await spokenOnce(app);
    expect(await speakers.stop()).toBeGreaterThan(0.05);

    // The companion speaks up at its next tick.
    await control("/options", { method: "PATCH", body: { proactiveDefault: "respond" } });
    await app.page.waitFor(shows(PROACTIVE_TEXT), 30_000);
    await spokenOnce(app);
    await control("/options", { method: "PATCH", body: { proactiveDefault: "silent" } });

    await app.page.click("[role=tab][aria-label=Settings]");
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
  }, 240_000);
});
