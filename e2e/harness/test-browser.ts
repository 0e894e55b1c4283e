import { execFile } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { APP_BINARY } from "./app";

const SCRIPT = resolve("e2e/harness/test-browser.sh");
const DESKTOP_ID = "velka-test-browser.desktop";

export interface TestBrowser {
  // To pass to the app, so that the browser it opens finds its log and the binary.
  env: NodeJS.ProcessEnv;
  // The lines the browser wrote: "open <url>", "redirect <url>", "launch <url>", "exit <status>".
  log: () => string[];
  // Opens a URL as if the user clicked it (e.g. in an e-mail); resolves once the browser is done.
  open: (url: string) => Promise<void>;
}

// Registers the test browser as the default https handler of an app started
// with XDG_CONFIG_HOME=configHome, the way GIO finds it: a desktop entry under
// $XDG_DATA_HOME/applications and the default in configHome/mimeapps.list.
export function installTestBrowser(configHome: string): TestBrowser {
  const dataHome = process.env.XDG_DATA_HOME;
  if (!dataHome) throw new Error("XDG_DATA_HOME is not set; run inside scripts/with-test-session.sh");
  const applications = join(dataHome, "applications");
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    join(applications, DESKTOP_ID),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Velka test browser",
      `Exec="${SCRIPT}" %u`,
      "MimeType=x-scheme-handler/https;x-scheme-handler/http;",
      "NoDisplay=true",
      "",
    ].join("\n"),
  );
  writeFileSync(join(configHome, "mimeapps.list"), `[Default Applications]\nx-scheme-handler/https=${DESKTOP_ID}\nx-scheme-handler/http=${DESKTOP_ID}\n`);

  const logPath = join(configHome, "velka-test-browser.log");
  writeFileSync(logPath, "");
  const env = { VELKA_TEST_BROWSER_LOG: logPath, VELKA_TEST_BROWSER_APP: APP_BINARY };
  return {
    env,
    log: () => readFileSync(logPath, "utf8").split("\n").filter(Boolean),
    open: async (url) => {
      await promisify(execFile)(SCRIPT, [url], { env: { ...process.env, ...env } });
    },
  };
}
