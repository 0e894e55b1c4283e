import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchApp, type RunningApp } from "./harness/app";
import { hostCall, rawHostCall } from "./harness/host-call";
import { pageBeganToLeave } from "./harness/navigation";

let app: RunningApp;
beforeAll(async () => {
  app = await launchApp();
}, 60000);
afterAll(async () => {
  await app?.close();
});

const notObjects: unknown[] = ["text", [1, 2], 42, true];
const bigText = "x".repeat(100_000);

// Calls no page may make succeed. None of them may end the app, each must
// settle with a rejection text, and no text may echo page input at length.
// (No object arguments for quit_app and restart: those would run.)
const malformed: [string, string][] = [
  ...[
    "auth_storage_get",
    "auth_storage_set",
    "auth_storage_remove",
    "capture_frames",
    "set_wipe_mode",
    "set_wipe_menu_mode",
    "quit_app",
    "shell:event.listen",
    "shell:event.unlisten",
    "shell:opener.open_url",
    "shell:menu.popup",
    "shell:window.start_drag",
    "shell:process.restart",
  ].flatMap((cmd) => notObjects.map((args): [string, string] => [`${cmd} with ${JSON.stringify(args)}`, hostCall(cmd, args)])),
  ["auth_storage_get key number", hostCall("auth_storage_get", { key: 42 })],
  ["auth_storage_get key object", hostCall("auth_storage_get", { key: { a: 1 } })],
  ["auth_storage_set value number", hostCall("auth_storage_set", { key: "k", value: 5 })],
  ["auth_storage_set key null", hostCall("auth_storage_set", { key: null, value: "v" })],
  ["auth_storage_remove key array", hostCall("auth_storage_remove", { key: [] })],
  ["set_wipe_mode enabled text", hostCall("set_wipe_mode", { enabled: "yes" })],
  ["menu items not objects", hostCall("shell:menu.popup", { items: [1, "two", null] })],
  ["menu numeric id", hostCall("shell:menu.popup", { items: [{ id: 3, text: "x" }] })],
  ["menu string separator", hostCall("shell:menu.popup", { items: [{ separator: "yes" }] })],
  ["menu items text", hostCall("shell:menu.popup", { items: "items" })],
  ["listen event number", hostCall("shell:event.listen", { event: 5 })],
  ["listen event empty", hostCall("shell:event.listen", { event: "" })],
  ["unlisten negative id", hostCall("shell:event.unlisten", { event: "e", id: -1 })],
  ["unlisten text id", hostCall("shell:event.unlisten", { event: "e", id: "1" })],
  ["open url number", hostCall("shell:opener.open_url", { url: 5 })],
  ["open javascript url", hostCall("shell:opener.open_url", { url: "javascript:alert(1)" })],
  ["open url with a control character", hostCall("shell:opener.open_url", { url: "https://a.test/\u0001" })],
  ["open huge http url", hostCall("shell:opener.open_url", { url: `http://${bigText}` })],
  ["huge unknown name", hostCall(bigText, {})],
  ["name not a string", rawHostCall(JSON.stringify({ id: 1, cmd: 42, args: {} }))],
  ["no name", rawHostCall(JSON.stringify({ id: 2 }))],
];

describe("command bridge under malformed input", () => {
  it("rejects every malformed call with a short text and stays up", async () => {
    const outcomes = await app.page.evaluate<{ status: string; reason?: unknown }[]>(`Promise.allSettled([${malformed.map(([, call]) => call).join(",")}])`);
    expect(outcomes.value).toHaveLength(malformed.length);
    outcomes.value!.forEach((outcome, index) => {
      const label = malformed[index][0];
      expect(outcome.status, label).toBe("rejected");
      expect(typeof outcome.reason, label).toBe("string");
      expect(outcome.reason, label).not.toBe("no relay took the call");
      expect((outcome.reason as string).length, label).toBeGreaterThan(0);
      expect((outcome.reason as string).length, label).toBeLessThan(1000);
    });
    expect(app.process.child.exitCode).toBeNull();
    const roundTrip = await app.page.evaluate("window.neloChatAuthStorage.getItem('sb-still-answering')");
    expect(roundTrip).toEqual({ value: null });
  });
});

describe("who may call the host", () => {
  it("keeps the host's handler out of the page's world and blocks frames and inline scripts", async () => {
    expect(await app.page.execute("return typeof window.webkit?.messageHandlers?.velka")).toBe("undefined");

    // A sandboxed frame that would report whatever it reaches, and an inline
    // script whose refusal by the content policy is waited for too.
    const frameSource = `<script>
      const tell = (what) => parent.postMessage(what, "*");
      try {
        window.webkit.messageHandlers.velka.postMessage(JSON.stringify({ cmd: "auth_storage_get", args: { key: "k" } }))
          .then((v) => tell("reached:" + v), (e) => tell("rejected:" + e));
      } catch (e) { tell("threw:" + e); }
      document.dispatchEvent(new CustomEvent("velka:call", { detail: "{}" }));
      tell("ran");
    </script>`;
    // The host decides on the frame's navigation before it answers a command
    // sent from a later task; a frame it let load would speak at once.
    const result = await app.page.evaluate<{ violations: string[]; messages: unknown[] }>(`new Promise((resolve) => {
      const violations = [], messages = [];
      let hostDecided = false;
      const answerOnceAllIn = () => {
        if (hostDecided && violations.includes("script-src-elem")) resolve({ violations, messages });
      };
      window.addEventListener("message", (event) => messages.push(event.data));
      document.addEventListener("securitypolicyviolation", (event) => {
        violations.push(event.effectiveDirective);
        answerOnceAllIn();
      });
      const frame = document.createElement("iframe");
      frame.setAttribute("sandbox", "allow-scripts");
      frame.srcdoc = ${JSON.stringify(frameSource)};
      document.body.appendChild(frame);
      const inline = document.createElement("script");
      inline.textContent = "window.__inlineRan = true";
      document.head.appendChild(inline);
      setTimeout(() => window.neloChatAuthStorage.getItem("sb-frame-barrier").then(() => {
        hostDecided = true;
        answerOnceAllIn();
      }), 0);
    })`);
    expect(result.error).toBeUndefined();
    expect(result.value!.messages).toEqual([]);
    expect(result.value!.violations).toContain("script-src-elem");
    expect(await app.page.execute("return window.__inlineRan === undefined")).toBe(true);
  });

  it("refuses to leave the packaged page, about:blank included", async () => {
    await app.page.execute("window.__stillHere = true; return null;");
    for (const target of ["about:blank", "https://127.0.0.1:9/elsewhere", "data:text/html,<p>x</p>"]) {
      expect(await pageBeganToLeave(app.page, target), target).toBe(false);
      expect(await app.page.execute("return [location.href, window.__stillHere === true]"), target).toEqual(["velka://app/index.html", true]);
    }
  });
});
