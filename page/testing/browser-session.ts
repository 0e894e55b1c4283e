import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { createServer, type ViteDevServer } from "vite";

export interface BrowserSession {
  page: Page;
  /** The Vite dev server's URL of the page folder, ending in "/". */
  baseUrl: string;
  close(): Promise<void>;
}

/** The page's dev server and a headless Chromium with a fresh profile; `args` are added to Chromium's. */
export async function openBrowserSession(args: string[] = []): Promise<BrowserSession> {
  const server: ViteDevServer = await createServer({
    configFile: resolve("vite.config.ts"),
    logLevel: "error",
    server: { host: "127.0.0.1", port: 0, hmr: false },
  });
  await server.listen();
  const userDataDir = await mkdtemp(join(tmpdir(), "velka-chromium-"));
  let context: BrowserContext | undefined;
  const close = async () => {
    await context?.close();
    await server.close();
    await rm(userDataDir, { recursive: true, force: true });
  };
  try {
    context = await chromium.launchPersistentContext(userDataDir, {
      executablePath: "/usr/bin/chromium",
      args: [
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        ...args,
      ],
      viewport: { width: 960, height: 600 },
    });
    const page = context.pages()[0] ?? (await context.newPage());
    return { page, baseUrl: server.resolvedUrls!.local[0], close };
  } catch (error) {
    await close();
    throw error;
  }
}
