import { beforeEach } from "vitest";
import { launchedApps } from "./app";

// A failed test prints how each app it started ended and the last lines the
// app and its WebDriver wrote: a crash or a driver error shows up only there.
const LINES = 60;
const tail = (text: string) => text.split("\n").slice(-LINES).join("\n");

beforeEach(({ onTestFailed }) => {
  const first = launchedApps.length;
  onTestFailed(() => {
    launchedApps.slice(first).forEach(({ app, driver }, index) => {
      const ended = app.child.exitCode ?? app.child.signalCode ?? "still running";
      console.error(`--- app ${index + 1} (ended: ${ended}) ---\n${tail(app.output())}\n--- its WebKitWebDriver ---\n${tail(driver.output())}`);
    });
  });
});
