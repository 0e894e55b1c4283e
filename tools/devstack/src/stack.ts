// Starts the four servers of the devstack on loopback: the auth service and
// the backend over TLS, the web application and the control API over HTTP.
import { createServer as createHttpServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import { createServer as createHttpsServer } from "node:https";
import type { AddressInfo } from "node:net";
import { AuthService } from "./auth.ts";
import { Backend } from "./backend.ts";
import type { PortName } from "./config.ts";
import type { StackContext, Urls } from "./context.ts";
import { Control } from "./control.ts";
import { answerPreflight, applyCors, requestUrl, sendJson } from "./http.ts";
import { RequestLog, type LogEntry, type ServiceName } from "./log.ts";
import { defaultOptions, patchOptions, ScriptQueues, type Options } from "./scripts.ts";
import { WebApp } from "./webapp.ts";

export interface StackSettings {
  publishableKey: string;
  jwtSecret: string;
  tls: { cert: string; key: string };
  /** 0 picks a free port. */
  ports: Record<PortName, number>;
  /** Options other than the defaults (e.g. a short access-token lifetime). */
  options?: Partial<Options>;
  /** No line per request. */
  quiet?: boolean;
  /** Where console lines go (default: standard output). */
  out?: (line: string) => void;
}

export interface Stack {
  urls: Urls;
  ctx: StackContext;
  auth: AuthService;
  backend: Backend;
  control: Control;
  stop(): Promise<void>;
}

const LOOPBACK = "127.0.0.1";

function listen(server: Server, port: number, host: string, what: string): Promise<number> {
  return new Promise((resolve, reject) => {
    const onError = (error: NodeJS.ErrnoException) => {
      server.off("listening", onListening);
      if (error.code === "EADDRINUSE") reject(new Error(`${what}: port ${port} on ${host} is already in use (is another devstack running?)`));
      else reject(new Error(`${what}: cannot listen on ${host}:${port}: ${error.message}`));
    };
    const onListening = () => {
      server.off("error", onError);
      resolve((server.address() as AddressInfo).port);
    };
    server.once("error", onError);
    server.once("listening", onListening);
    server.listen(port, host);
  });
}

function closeServer(server: Server): Promise<void> {
  return new Promise((resolve) => {
    if (!server.listening) return resolve();
    server.close(() => resolve());
    server.closeAllConnections();
  });
}

export async function startStack(settings: StackSettings): Promise<Stack> {
  const out = settings.out ?? ((line: string) => console.log(line));
  const options = defaultOptions();
  if (settings.options) patchOptions(options, settings.options);
  const ctx: StackContext = {
    publishableKey: settings.publishableKey,
    jwtSecret: settings.jwtSecret,
    options,
    scripts: new ScriptQueues(),
    log: new RequestLog(),
    urls: { auth: "", backend: "", webapp: "", control: "" },
    say: out,
    trace: settings.quiet ? () => {} : out,
  };
  const auth = new AuthService(ctx);
  const backend = new Backend(ctx, auth);
  const webapp = new WebApp(ctx, auth);
  const control = new Control(ctx, auth, backend, structuredClone(options));

  type Handler = (req: IncomingMessage, res: ServerResponse, entry: LogEntry, url: URL) => void | Promise<void>;
  const serve =
    (service: ServiceName, handler: Handler) =>
    (req: IncomingMessage, res: ServerResponse): void => {
      const started = Date.now();
      let url: URL;
      try {
        url = requestUrl(req);
      } catch {
        return sendJson(res, 400, { error: "bad request URL" });
      }
      const entry = ctx.log.begin(service, req, url);
      res.on("finish", () => {
        entry.status = res.statusCode;
        entry.durationMs = Date.now() - started;
        const shown = url.searchParams.has("grant_type") ? `${url.pathname}?grant_type=${url.searchParams.get("grant_type")}` : url.pathname;
        ctx.trace(`[${service}] ${req.method} ${shown} ${res.statusCode} ${entry.durationMs}ms`);
      });
      res.on("close", () => {
        if (!res.writableFinished && !entry.stalled && !entry.dropped) entry.aborted = true;
      });
      applyCors(req, res);
      if (answerPreflight(req, res)) return;
      Promise.resolve()
        .then(() => handler(req, res, entry, url))
        .catch((error) => {
          ctx.say(`[${service}] internal error: ${(error as Error)?.stack ?? String(error)}`);
          entry.error = (error as Error)?.message ?? String(error);
          sendJson(res, 500, { error: "internal error of the devstack" });
        });
    };

  const tls = { cert: settings.tls.cert, key: settings.tls.key };
  const authServer = createHttpsServer(
    tls,
    serve("auth", (req, res, entry) => auth.handle(req, res, entry)),
  );
  const backendServer = createHttpsServer(
    tls,
    serve("backend", (req, res, entry) => backend.handle(req, res, entry)),
  );
  backendServer.on("upgrade", (req, socket, head) => backend.handleUpgrade(req, socket, head));
  const webappHandler = serve("webapp", (req, res, entry, url) => webapp.handle(req, res, entry, url));
  const webappServer = createHttpServer(webappHandler);
  const webappServer6 = createHttpServer(webappHandler);
  const controlServer = createHttpServer((req, res) => {
    applyCors(req, res);
    if (answerPreflight(req, res)) return;
    control.handle(req, res).catch((error) => sendJson(res, 500, { error: String(error) }));
  });
  // Tests block their event loop (packing a release, say) between control calls.
  // Were this server to close an idle connection meanwhile, their next call would
  // be written into the closed socket (EPIPE); so the client closes it instead.
  controlServer.keepAliveTimeout = 0;
  const servers: Server[] = [authServer, backendServer, webappServer, webappServer6, controlServer];
  for (const server of servers) {
    server.on("clientError", (_error, socket) => {
      if (socket.writable) socket.end("HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
      else socket.destroy();
    });
    server.on("tlsClientError", () => {
      // A client that does not trust the certificate hangs up; nothing to do.
    });
  }

  try {
    const authPort = await listen(authServer, settings.ports.auth, LOOPBACK, "auth service");
    const backendPort = await listen(backendServer, settings.ports.backend, LOOPBACK, "companion backend");
    const webappPort = await listen(webappServer, settings.ports.webapp, LOOPBACK, "web application");
    // "localhost" may resolve to ::1 first; serve the web application there too when the machine has IPv6.
    await listen(webappServer6, webappPort, "::1", "web application (IPv6)").catch(() => undefined);
    const controlPort = await listen(controlServer, settings.ports.control, LOOPBACK, "control API");
    Object.assign(ctx.urls, {
      auth: `https://${LOOPBACK}:${authPort}`,
      backend: `https://${LOOPBACK}:${backendPort}`,
      webapp: `http://localhost:${webappPort}`,
      control: `http://${LOOPBACK}:${controlPort}`,
    });
  } catch (error) {
    await Promise.all(servers.map(closeServer));
    throw error;
  }

  let stopping: Promise<void> | null = null;
  return {
    urls: ctx.urls,
    ctx,
    auth,
    backend,
    control,
    stop() {
      stopping ??= (async () => {
        backend.closeSockets();
        await Promise.all(servers.map(closeServer));
      })();
      return stopping;
    },
  };
}
