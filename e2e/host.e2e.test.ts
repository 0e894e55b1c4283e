import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { afterEach, describe, expect, it } from "vitest";
import { APP_BINARY, launchApp, type RunningApp } from "./harness/app";
import { hostCall as post } from "./harness/host-call";
import { pageBeganToLeave } from "./harness/navigation";
import { start, waitUntil } from "./harness/processes";
import { activateAppWindow, appWindows, isMarked, isViewable, markWindow, whenNewWindowShows, windowPosition, xdotool } from "./harness/x11";

let app: RunningApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

describe("native host", () => {
  it("serves the packaged page and answers the bridge", async () => {
    app = await launchApp();
    expect(await app.page.execute("return location.href")).toBe("velka://app/index.html");
    const config = await app.page.evaluate<Record<string, string>>("window.neloChat.getConfig()");
    expect(Object.keys(config.value ?? {}).sort()).toEqual(["backendApiUrl", "supabasePublishableKey", "supabaseUrl", "webAppUrl"].sort());

    // fetch() sees the type in the headers (wasm streaming depends on it);
    // unknown paths fall back to the single page.
    const types = await app.page.evaluate<string[]>(
      `Promise.all([document.querySelector('script[type=module]').src, '/settings', '/no/such/file.js']
        .map(p => fetch(p).then(r => r.headers.get('content-type'))))`,
    );
    expect(types.value).toEqual(["text/javascript", "text/html", "text/html"]);
  });

  it("says once at start whether the web view composites with GL and why, from the machine's GL unless forced", async () => {
    const compositingLines = (output: string) => output.split("\n").filter((line) => line.startsWith("[webview] accelerated compositing"));
    app = await launchApp();
    // The session's GL (a GPU's or Mesa's software one) was asked for and named.
    expect(compositingLines(app.process.output())).toEqual([
      expect.stringMatching(/^\[webview\] accelerated compositing (on \(GPU|off \(software GL): \S.*\)$/),
    ]);
    await app.close();
    app = undefined;
    app = await launchApp({ env: { VELKA_COMPOSITING: "on" } });
    expect(compositingLines(app.process.output())).toEqual(["[webview] accelerated compositing on (VELKA_COMPOSITING=on)"]);
  });

  it("reloads the page once when its web process dies, and leaves it blank when it dies again at once", async () => {
    app = await launchApp();
    const pageProcess = () => {
      const children = execFileSync("pgrep", ["-P", String(app!.process.child.pid)], { encoding: "utf8" })
        .split("\n")
        .filter(Boolean);
      return Number(children.find((pid) => readFileSync(`/proc/${pid}/comm`, "utf8").startsWith("WebKitWebProces")));
    };
    const ended = (output: string) => output.split("\n").filter((line) => line.startsWith("[webview] the page's process ended"));
    const first = pageProcess();
    process.kill(first, "SIGKILL");
    await waitUntil(() => ended(app!.process.output()).length === 1, "the crash to be logged");
    expect(ended(app.process.output())).toEqual(["[webview] the page's process ended (it crashed); reloading the page"]);
    await app.reattach();
    expect(pageProcess()).not.toBe(first);

    process.kill(pageProcess(), "SIGKILL");
    await waitUntil(() => ended(app!.process.output()).length === 2, "the second crash to be logged");
    expect(ended(app.process.output())[1]).toBe("[webview] the page's process ended again within 30 s (it crashed); not reloading");
    expect(app.process.child.exitCode).toBeNull();
  });

  it("rejects unknown commands, bad arguments and non-https URLs with the shell's text", async () => {
    app = await launchApp();
    const unknown = await app.page.evaluate(post("no_such_command", {}));
    expect(unknown.error).toBe("command no_such_command not found");

    const mistyped = await app.page.evaluate("window.neloChatAuthStorage.getItem(42)");
    expect(mistyped.error).toBe("command auth_storage_get: argument `key` must be a string");

    const wipe = await app.page.evaluate(post("set_wipe_mode", {}));
    expect(wipe.error).toBe("command set_wipe_mode: missing required argument `enabled`");

    const plainHttp = await app.page.evaluate(post("shell:opener.open_url", { url: "http://127.0.0.1/" }));
    expect(plainHttp.error).toEqual(expect.stringContaining("only https URLs"));

    const notPermitted = await app.page.evaluate(post("shell:process.exit", {}));
    expect(notPermitted.error).toBe("command shell:process.exit not found");
  });

  it("keeps the window on the packaged page", async () => {
    // A page that would load at once if the window were let go there.
    const requests: string[] = [];
    const elsewhere = createServer((request, response) => {
      requests.push(request.url ?? "");
      response.end("<title>elsewhere</title>");
    });
    await new Promise<void>((resolve) => elsewhere.listen(0, "127.0.0.1", resolve));
    try {
      app = await launchApp();
      const { port } = elsewhere.address() as AddressInfo;
      expect(await pageBeganToLeave(app.page, `http://127.0.0.1:${port}/elsewhere`)).toBe(false);
      expect(await app.page.execute("return location.origin")).toBe("velka://app");
      expect(requests).toEqual([]);
    } finally {
      elsewhere.close();
    }
  });

  it("hands a second launch's deep link to the running page and exits 0", async () => {
    app = await launchApp();
    // Commands run in arrival order, so a later round trip means the
    // subscription made before it is in place.
    await app.page.evaluate(`(window.__received = [],
      window.neloChat.onAuthCallback((url) => window.__received.push(url)),
      window.neloChatAuthStorage.getItem("sb-subscription-barrier"))`);

    for (const url of ["nelochat://other/x", "nelochat://auth/callback?code=abc"]) {
      const second = start(APP_BINARY, [url]);
      expect(await second.exited).toBe(0);
      expect(second.output()).not.toContain("Velka");
    }
    // Hand-overs arrive in launch order, so the other link would be in before the callback.
    await app.page.waitFor("window.__received.length > 0");
    expect(await app.page.execute("return window.__received")).toEqual(["nelochat://auth/callback?code=abc"]);
  });

  it("hands over second launches whose command line is not UTF-8 or too large for one message", async () => {
    app = await launchApp();
    await app.page.evaluate(`(window.__received = [],
      window.neloChat.onAuthCallback((url) => window.__received.push(url)),
      window.neloChatAuthStorage.getItem("sb-subscription-barrier"))`);

    // Linux takes at most 128 KiB per argument: twelve of 100 KiB pass the 1 MiB hand-over.
    const filler = Array.from({ length: 12 }, () => "x".repeat(100 * 1024));
    const launches = [
      {
        url: "nelochat://auth/callback?code=after-bad-bytes",
        // Node cannot pass raw bytes as an argument; the shell can.
        launch: (url: string) => start("bash", ["-c", 'exec "$0" "$(printf "\\xff\\xfe")" "$1"', APP_BINARY, url]),
        says: "[launch] skipped argument 1: not UTF-8 text",
      },
      {
        url: "nelochat://auth/callback?code=after-filler",
        launch: (url: string) => start(APP_BINARY, [...filler, url]),
        says: "[single-instance] 2 of 13 arguments left out: more than the running instance takes",
      },
    ];
    for (const { url, launch, says } of launches) {
      const second = launch(url);
      expect(await second.exited).toBe(0);
      expect(second.output()).toContain(says);
    }
    await app.page.waitFor("window.__received.length >= 2");
    expect(await app.page.execute("return window.__received")).toEqual(launches.map((l) => l.url));
  });

  it("brings a minimized window back on a second launch", async () => {
    app = await launchApp();
    const windowId = activateAppWindow();
    xdotool("windowminimize", "--sync", windowId);
    expect(isViewable(windowId)).toBe(false);
    expect(await start(APP_BINARY, []).exited).toBe(0);
    await waitUntil(() => isViewable(windowId), "the window to show again", 10000);
  });

  it("keeps one instance when two launches race", async () => {
    const first = start(APP_BINARY, []);
    const second = start(APP_BINARY, []);
    try {
      const exited = await Promise.race([first.exited, second.exited]);
      expect(exited).toBe(0);
      // A later launch is handed over too: one instance is still there to take it.
      const third = start(APP_BINARY, []);
      try {
        expect(await third.exited).toBe(0);
      } finally {
        await third.stop();
      }
      const running = [first, second].filter((p) => p.child.exitCode === null);
      expect(running).toHaveLength(1);
    } finally {
      await first.stop();
      await second.stop();
    }
  });

  it("restarts in place and keeps serving later launches", async () => {
    app = await launchApp();
    // A mark on the X window that only the old window carries.
    const before = activateAppWindow();
    markWindow(before);
    void app.page.evaluate(post("shell:process.restart", {})).catch(() => undefined);

    // The process image is replaced: the same process, a fresh window, listening again.
    await waitUntil(() => appWindows().some((id) => !isMarked(id)), "the restarted window", 20000);
    expect(appWindows().filter(isMarked)).toEqual([]);
    expect(app.process.child.exitCode).toBeNull();
    const second = start(APP_BINARY, []);
    expect(await second.exited).toBe(0);
    expect(app.process.child.exitCode).toBeNull();
  });

  it("ends with status 0 on quit_app", async () => {
    app = await launchApp();
    void app.page.evaluate("window.neloChatWindow.quit()").catch(() => undefined);
    expect(await app.process.exited).toBe(0);
  });
});

describe("native popup menu", () => {
  it("reports the chosen item once the menu closes", async () => {
    app = await launchApp();
    // Menus pop up at the last real mouse press on the page.
    const windowId = activateAppWindow();
    xdotool("mousemove", "--window", windowId, "200", "200", "click", "1");

    const items = [{ id: "first", text: "One" }, { separator: true }, { id: "second", text: "Two" }];
    const popup = () =>
      app!.page.execute(`
        window.__chosen = undefined;
        ${post("shell:menu.popup", { items })}.then((id) => { window.__chosen = id; }, (e) => { window.__chosen = "error:" + e; });
        return null;`);
    await whenNewWindowShows(popup);
    xdotool("key", "Down", "Down", "Return");
    await app.page.waitFor("window.__chosen !== undefined");
    expect(await app.page.execute("return window.__chosen")).toBe("second");

    await whenNewWindowShows(popup);
    xdotool("key", "Escape");
    await app.page.waitFor("window.__chosen !== undefined");
    expect(await app.page.execute("return window.__chosen")).toBeNull();
  });
});

describe("drag region", () => {
  it("moves the window when an element carrying the marker is dragged", async () => {
    app = await launchApp();
    await app.page.execute(`
      const handle = document.createElement("div");
      handle.setAttribute("data-velka-drag-region", "");
      handle.style.cssText = "position:fixed;left:0;top:0;width:300px;height:300px;z-index:99999";
      document.body.appendChild(handle);
      return null;`);
    const windowId = activateAppWindow();
    const before = windowPosition(windowId);
    xdotool("mousemove", "--window", windowId, "100", "100", "mousedown", "1");
    await new Promise((resolve) => setTimeout(resolve, 300));
    for (let step = 1; step <= 5; step += 1) {
      xdotool("mousemove_relative", "--", "20", "15");
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    xdotool("mouseup", "1");
    await new Promise((resolve) => setTimeout(resolve, 300));
    const after = windowPosition(windowId);
    expect(after.x - before.x).toBeGreaterThan(50);
    expect(after.y - before.y).toBeGreaterThan(30);
  });
});
