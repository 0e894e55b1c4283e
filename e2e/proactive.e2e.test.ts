import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { RunningApp } from "./harness/app";
import { backendRequests, formOf, launchOverOtherWindow, recordTalk, spokenOnce, type CompanionSetup, type LoggedRequest } from "./harness/conversation";
import { waitUntil } from "./harness/processes";
import { control, DEMO, LOGIN_SHOWN, resetDevstack, signInByEmail } from "./harness/signed-in";

const PROACTIVE = "/api/respond/proactive";
const SPOKEN_UP = "なにか てつだおうか？";
const SLOW_DECLINE = { delayMs: 20_000, didRespond: false, text: "みせない" };

let setup: CompanionSetup;
let app: RunningApp;

beforeAll(async () => {
  setup = await launchOverOtherWindow(async () => {
    await resetDevstack();
    await control("/options", { method: "PATCH", body: { proactiveDefault: "respond" } });
    // The first tick is answered at once; the backend then takes 20 s and declines.
    await control("/scripts/proactive", { method: "PUT", body: [{ audio: "auto" }, SLOW_DECLINE, SLOW_DECLINE, SLOW_DECLINE] });
  });
  app = setup.app;
});

afterAll(() => setup?.close());

const arrivals = (requests: LoggedRequest[]) => requests.map((request) => Date.parse(request.time));

async function requestsAtLeast(count: number, timeoutMs: number): Promise<LoggedRequest[]> {
  await waitUntil(async () => (await backendRequests(PROACTIVE)).length >= count, `proactive request ${count}`, timeoutMs);
  return backendRequests(PROACTIVE);
}

describe("proactive speech on the real binary", () => {
  it("speaks up 15 s after the main frame shows, keeps 30 s between slow answers and starts afresh after a sign-out", async () => {
    await signInByEmail(app, DEMO.email, DEMO.password);
    const shownAt = Date.now();
    await recordTalk(app);

    const [first] = await requestsAtLeast(1, 20_000);
    expect(arrivals([first])[0] - shownAt).toBeGreaterThanOrEqual(13_000);
    expect(arrivals([first])[0] - shownAt).toBeLessThanOrEqual(17_000);
    const { fields, files } = formOf(first);
    expect(fields).toEqual({ synthesizeAudio: "true" });
    expect(files.screenImage).toHaveLength(1);
    expect(files.screenImage[0]).toMatchObject({ contentType: "image/jpeg" });
    await app.page.waitFor(`document.body.innerText.includes(${JSON.stringify(SPOKEN_UP)})`);
    await spokenOnce(app);

    // 30 s: asked, answered 20 s later; 45 s: still waiting, skipped; 60 s: asked again.
    const slow = (await requestsAtLeast(3, 50_000)).slice(1, 3);
    const [second, third] = arrivals(slow);
    expect(third - second).toBeGreaterThanOrEqual(29_500);
    expect(app.process.output()).not.toContain("[proactive] tick failed");

    await app.page.click("[role=tab][aria-label=Settings]");
    await app.page.clickButton("サインアウト");
    await app.page.waitFor(LOGIN_SHOWN);
    const countAtSignOut = (await backendRequests(PROACTIVE)).length;

    // Signed in again, the next request is the new session's first, 15 s
    // after its main frame shows; a tick left over from before would come
    // sooner, and one made while signed out would come before the sign-in.
    await signInByEmail(app, DEMO.email, DEMO.password);
    const shownAgainAt = Date.now();
    const next = (await requestsAtLeast(countAtSignOut + 1, 20_000))[countAtSignOut];
    expect(arrivals([next])[0] - shownAgainAt).toBeGreaterThanOrEqual(13_000);
  }, 170_000);
});
