// The Debian package of `make package`: unpacked into a scratch root, and,
// with VELKA_INSTALL_PACKAGE=1 as root (CI), installed for real with apt-get
// and removed again.
// Either way `velka-chat` must be on the PATH, its web process extension
// found, the desktop entry where desktops look, the nelochat scheme answered
// by it, and a nelochat link opened through GIO must reach the running
// instance's page. Installed, it also walks the whole road against the devstack.
import { execFileSync } from "node:child_process";
import { accessSync, constants, copyFileSync, existsSync, lstatSync, mkdtempSync, readdirSync, readlinkSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { launchApp, type RunningApp } from "./harness/app";
import { walkTheWholeRoad } from "./harness/whole-road";

const PACKAGE_DIR = resolve(process.env.VELKA_PACKAGE_BUILD_DIR ?? "build/package");
const DEB = process.env.VELKA_PACKAGE_DEB ?? findDeb();
const CALLBACK = "nelochat://auth/callback?code=x";
const DEVSTACK_CERTIFICATE = process.env.VELKA_DEV_TLS_CERT;
const SYSTEM_CERTIFICATES = "/etc/ssl/certs";
const ICON_SIZES = [16, 24, 32, 48, 64, 128, 256, 512];
const WEB_EXTENSION = "lib/velka-chat/web-extensions/libvelka-page-memory.so";
const WEB_EXTENSION_LOADED = "[webview] the page's short-lived objects are collected every 2 s";
const NOTICES = ["copyright", "NOTICE-live2d.txt", "NOTICE-onnxruntime.txt", "NOTICE-silero-vad.txt", "NOTICE-page-libraries.txt"];

function findDeb(): string | undefined {
  if (!existsSync(PACKAGE_DIR)) return undefined;
  const name = readdirSync(PACKAGE_DIR).find((file) => /^velka-chat_.*\.deb$/.test(file));
  return name && join(PACKAGE_DIR, name);
}

const run = (command: string, args: string[], env: NodeJS.ProcessEnv = process.env) => execFileSync(command, args, { env, encoding: "utf8" }).trim();

interface Installed {
  // Root of /usr: "/usr" when installed, <scratch>/usr when unpacked.
  usr: string;
  // What a desktop session sees: the PATH and the data directories.
  env: NodeJS.ProcessEnv;
}

// Checks one installation: files, the scheme's handler, and a link opened
// with `gio open` arriving in the page of an instance started from it.
async function checkInstalled({ usr, env }: Installed): Promise<void> {
  expect(run("sh", ["-c", "command -v velka-chat"], env)).toBe(join(usr, "bin/velka-chat"));
  accessSync(join(usr, "bin/velka-chat"), constants.X_OK);
  const entry = join(usr, "share/applications/velka-chat.desktop");
  run("desktop-file-validate", [entry]);
  for (const size of ICON_SIZES) expect(existsSync(join(usr, `share/icons/hicolor/${size}x${size}/apps/velka-chat.png`))).toBe(true);
  for (const notice of NOTICES) expect(existsSync(join(usr, "share/doc/velka-chat", notice)), notice).toBe(true);
  expect(existsSync(join(usr, WEB_EXTENSION))).toBe(true);

  expect(run("xdg-mime", ["query", "default", "x-scheme-handler/nelochat"], env)).toBe("velka-chat.desktop");

  let app: RunningApp | undefined;
  try {
    app = await launchApp({ binary: join(usr, "bin/velka-chat"), env });
    // A round trip after subscribing: commands run in order, so the listener is in place.
    await app.page.evaluate(`(window.__received = [],
      window.neloChat.onAuthCallback((url) => window.__received.push(url)),
      window.neloChatAuthStorage.getItem("sb-subscription-barrier"))`);
    run("gio", ["open", CALLBACK], env);
    await app.page.waitFor("window.__received.length > 0", 20000);
    expect(await app.page.execute("return window.__received")).toEqual([CALLBACK]);
    // The web process found the extension where the package put it.
    expect(app.process.output()).toContain(WEB_EXTENSION_LOADED);
  } finally {
    await app?.close();
  }
}

// A product build trusts only the system's certificates: the devstack's joins
// them while the installed app walks the whole road against it.
async function withDevstackTrusted(walk: () => Promise<void>): Promise<void> {
  if (!DEVSTACK_CERTIFICATE) throw new Error("VELKA_DEV_TLS_CERT names no devstack certificate");
  const anchor = "/usr/local/share/ca-certificates/velka-devstack-test.crt";
  copyFileSync(DEVSTACK_CERTIFICATE, anchor);
  try {
    run("update-ca-certificates", []);
    await walk();
  } finally {
    rmSync(anchor, { force: true });
    // update-ca-certificates leaves the links to a removed local certificate behind.
    for (const name of readdirSync(SYSTEM_CERTIFICATES)) {
      const link = join(SYSTEM_CERTIFICATES, name);
      if (lstatSync(link).isSymbolicLink() && readlinkSync(link).includes("velka-devstack-test")) rmSync(link);
    }
    run("update-ca-certificates", []);
  }
}

const sessionEnv = (usr: string, dataDirs: string | undefined): NodeJS.ProcessEnv => {
  const env: NodeJS.ProcessEnv = { ...process.env, PATH: `${join(usr, "bin")}:${process.env.PATH}` };
  if (dataDirs === undefined) delete env.XDG_DATA_DIRS;
  else env.XDG_DATA_DIRS = dataDirs;
  return env;
};

describe.skipIf(!DEB)(`the package ${DEB ?? "(none built: run make package)"}`, () => {
  const scratch = mkdtempSync(join(process.env.VELKA_TEST_SESSION_DIR ?? tmpdir(), "velka-package-"));
  afterAll(() => rmSync(scratch, { recursive: true, force: true }));

  it("works unpacked into a scratch root", async () => {
    run("dpkg-deb", ["-x", DEB!, scratch]);
    const usr = join(scratch, "usr");
    // What the desktop-file-utils trigger does on a real install.
    run("update-desktop-database", [join(usr, "share/applications")]);
    // The system's data directories stay after the root's, for the MIME database.
    await checkInstalled({ usr, env: sessionEnv(usr, `${join(usr, "share")}:/usr/share`) });
  });

  // A real install changes the machine: only when asked (CI), as root, and
  // only when no velka-chat package is installed already.
  const canInstall =
    process.env.VELKA_INSTALL_PACKAGE === "1" && process.getuid?.() === 0 && !run("sh", ["-c", "dpkg-query -W velka-chat 2>/dev/null || true"]);
  it.skipIf(!canInstall)(
    "installs with apt-get, works, and uninstalls",
    async () => {
      const apt = (...args: string[]) =>
        run("apt-get", ["-y", "-o", "DPkg::Lock::Timeout=300", ...args], { ...process.env, DEBIAN_FRONTEND: "noninteractive" });
      apt("install", DEB!);
      try {
        await checkInstalled({ usr: "/usr", env: sessionEnv("/usr", undefined) });
        await withDevstackTrusted(() => walkTheWholeRoad("/usr/bin/velka-chat"));
      } finally {
        apt("purge", "velka-chat");
      }
      expect(existsSync("/usr/bin/velka-chat")).toBe(false);
    },
    300000,
  );
});
