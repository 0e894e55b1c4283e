import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { createLogger, createServer, type Logger, type ViteDevServer } from "vite";

export interface BrowserSession {
  page: Page;
  /** The Vite dev server's URL of the page folder, ending in "/". */
  baseUrl: string;
  close(): Promise<void>;
}

// A failed dependency scan, or a dependency first met while a page loads,
// makes Vite bundle again and reload the page under the test: on a cold cache
// the first tests then time out. Such runs fail by name instead.
const lateBundling = /dependency scan|dependenc(y|ies) optimized|optimized dependencies changed/;

function loggerNotingLateBundling(noted: string[]): Logger {
  const logger = createLogger("error");
  for (const level of ["info", "warn", "error"] as const) {
    const write = logger[level];
    logger[level] = (message, options) => {
      if (lateBundling.test(message)) noted.push(message);
      write(message, options);
    };
  }
  return logger;
}

/**
 * The page's dev server and a headless Chromium with a fresh profile; `args` are added to Chromium's.
 * `close()` rejects when the dev server had to bundle dependencies after it started.
 */
export async function openBrowserSession(args: string[] = []): Promise<BrowserSession> {
  const lateBundlingMessages: string[] = [];
  const server: ViteDevServer = await createServer({
    configFile: resolve("vite.config.ts"),
    customLogger: loggerNotingLateBundling(lateBundlingMessages),
    server: { host: "127.0.0.1", port: 0, hmr: false },
  });
  await server.listen();
  const userDataDir = await mkdtemp(join(tmpdir(), "velka-chromium-"));
  let context: BrowserContext | undefined;
  const close = async () => {
    await context?.close();
    await server.close();
    await rm(userDataDir, { recursive: true, force: true });
    if (lateBundlingMessages.length > 0) {
      throw new Error(`the dev server bundled dependencies late (add them to optimizeDeps):\n${lateBundlingMessages.join("\n")}`);
    }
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
    await close().catch(() => undefined);
    throw error;
  }
}
