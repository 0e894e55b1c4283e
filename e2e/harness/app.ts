import { resolve } from "node:path";
import { freePort, start, waitUntil, type Running } from "./processes";
import { WebDriverSession } from "./webdriver";

export const APP_BINARY = resolve(process.env.VELKA_APP_BINARY ?? "build/velka-chat");

// Every app started in this file, so that a failed test can show what its apps printed.
export const launchedApps: { app: Running; driver: Running }[] = [];

export interface RunningApp {
  page: WebDriverSession;
  process: Running;
  // A new WebDriver session, for a page that came back after its web process
  // died (WebKitWebDriver ends the session it had then).
  reattach: () => Promise<void>;
  // Ends the WebDriver session and, if still running, the app.
  close: () => Promise<void>;
}

// Starts the real binary with --automation and attaches WebKitWebDriver to it,
// so tests own the app's process and can read its exit status.
export async function launchApp(options: { args?: string[]; env?: NodeJS.ProcessEnv; binary?: string } = {}): Promise<RunningApp> {
  const inspectorPort = await freePort();
  const app = start(options.binary ?? APP_BINARY, ["--automation", ...(options.args ?? [])], {
    ...process.env,
    ...options.env,
    WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
  });
  const driverPort = await freePort();
  const driver = start("WebKitWebDriver", [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`]);
  const driverUrl = `http://127.0.0.1:${driverPort}`;
  launchedApps.push({ app, driver });
  try {
    await waitUntil(
      () =>
        fetch(`${driverUrl}/status`).then(
          (r) => r.ok,
          () => false,
        ),
      "WebKitWebDriver",
    );
    const attach = async () => {
      let page: WebDriverSession | undefined;
      await waitUntil(async () => {
        if (app.child.exitCode !== null) throw new Error(`app exited early:\n${app.output()}`);
        page = await WebDriverSession.create(driverUrl, { "webkitgtk:browserOptions": { targetAddress: "127.0.0.1", targetPort: inspectorPort } }).catch(
          () => undefined,
        );
        return page !== undefined;
      }, "an automation session");
      await page!.waitFor("document.readyState === 'complete' && window.neloChat");
      return page!;
    };
    const running: RunningApp = {
      page: await attach(),
      process: app,
      reattach: async () => {
        await running.page.delete();
        running.page = await attach();
      },
      close: async () => {
        await running.page.delete();
        await driver.stop();
        await app.stop();
      },
    };
    return running;
  } catch (error) {
    await driver.stop();
    await app.stop();
    throw new Error(`${String(error)}\n--- app output ---\n${app.output()}\n--- driver output ---\n${driver.output()}`, {
      cause: error,
    });
  }
}
