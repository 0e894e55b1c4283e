// The voice model's floor in the same engine as the app: the floor page run in
// a bare WebKitGTK window, served over HTTP with the app's runtime files.
import { execFileSync } from "node:child_process";
import { cpSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, resolve } from "node:path";
import { start } from "../e2e/harness/processes";

const TYPES: Record<string, string> = { ".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript", ".wasm": "application/wasm" };

/** Milliseconds per frame for each way the floor page calls the model; throws when the page fails. */
export async function vadFloor(buildDir: string): Promise<Map<string, number>> {
  const dist = resolve(buildDir, "bench-vad-floor");
  execFileSync("npx", ["vite", "build", "--config", "bench/vad-floor.vite.config.ts", "--outDir", dist, "--emptyOutDir"], { stdio: "ignore" });
  cpSync(resolve(buildDir, "page-dist/vad"), join(dist, "vad"), { recursive: true });
  const server = createServer((request, response) => {
    const asked = decodeURIComponent(new URL(request.url ?? "/", "http://x").pathname);
    const path = join(dist, asked.endsWith("/") ? `${asked}index.html` : asked);
    try {
      const body = readFileSync(path);
      response.writeHead(200, { "Content-Type": TYPES[extname(path)] ?? "application/octet-stream" }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise<void>((ready) => server.listen(0, "127.0.0.1", ready));
  try {
    const { port } = server.address() as { port: number };
    const bare = start(resolve(buildDir, "bench/bare_webview_bench"), [`http://127.0.0.1:${port}/`, "done"]);
    const hung = setTimeout(() => void bare.stop(), 180_000);
    const code = await bare.exited;
    clearTimeout(hung);
    const figures = new Map([...bare.output().matchAll(/floor: ([a-z. ]+?) ([\d.]+)/g)].map((match) => [match[1], Number(match[2])]));
    if (!figures.has("probability")) throw new Error(`the floor page did not run (exit ${code ?? bare.child.signalCode}):\n${bare.output()}`);
    return figures;
  } finally {
    server.close();
  }
}
