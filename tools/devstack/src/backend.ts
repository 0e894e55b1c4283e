// Stand-in for the companion backend: the wire formats of the page's backend
// API client with simple deterministic answers, or the steps
// that tests queue through the control API.
import type { IncomingMessage, ServerResponse } from "node:http";
import { STATUS_CODES } from "node:http";
import type { Duplex } from "node:stream";
import { WebSocket, WebSocketServer, type RawData } from "ws";
import type { AuthService } from "./auth.ts";
import type { StackContext } from "./context.ts";
import { bearerToken, HttpError, readBody, requestUrl, sendJson, sendText, sleep, waitWhileConnected } from "./http.ts";
import type { LogEntry, StreamLog } from "./log.ts";
import { parseMultipart, summarize, type Part } from "./multipart.ts";
import type { HttpStep, ReplyStep, StreamStep, TranscribeStep } from "./scripts.ts";
import { parseWav, synthesize } from "./speech.ts";
import { UpdateFiles } from "./updates.ts";

export const CHARACTER_IDS = ["haru", "mao", "kaede"] as const;

export interface Settings {
  proactiveEnabled: boolean;
  characterType: string;
}

const DEFAULT_SETTINGS: Settings = { proactiveEnabled: true, characterType: "kaede" };

const ROUTES: Record<string, string[]> = {
  "/api/respond/manual": ["POST"],
  "/api/respond/proactive": ["POST"],
  "/api/transcribe": ["POST"],
  "/api/settings": ["GET", "PATCH"],
};
const STREAM_PATH = "/api/transcribe/stream";
const STREAM_IDLE_MS = 10 * 60_000;

/** The default transcript: says how much audio arrived (empty audio gives an empty transcript). */
export function defaultTranscript(durationMs: number): string {
  if (durationMs <= 0) return "";
  return `こんにちは（${(durationMs / 1000).toFixed(1)}びょう）`;
}

export function defaultManualReply(text: string, frames: number): string {
  const heard = text.length > 60 ? `${text.slice(0, 60)}…` : text;
  return `「${heard}」、ちゃんと きこえたよ。` + (frames > 0 ? `がめんを ${frames}まい みたよ。` : "");
}

export const DEFAULT_PROACTIVE_TEXT = "なにか てつだおうか？";

function toBuffer(data: RawData): Buffer {
  if (Buffer.isBuffer(data)) return data;
  if (Array.isArray(data)) return Buffer.concat(data);
  return Buffer.from(data as ArrayBuffer);
}

function refuseUpgrade(socket: Duplex, status: number, body: unknown): void {
  const text = JSON.stringify(body);
  socket.end(
    `HTTP/1.1 ${status} ${STATUS_CODES[status] ?? "Error"}\r\n` +
      "Content-Type: application/json; charset=utf-8\r\n" +
      `Content-Length: ${Buffer.byteLength(text)}\r\n` +
      "Connection: close\r\n\r\n" +
      text,
  );
}

export class Backend {
  private settings = new Map<string, Settings>();
  private readonly wss = new WebSocketServer({ noServer: true, maxPayload: 16 << 20 });
  private readonly sockets = new Set<WebSocket>();
  readonly updates = new UpdateFiles();

  constructor(
    private readonly ctx: StackContext,
    private readonly auth: AuthService,
  ) {}

  reset(): void {
    this.settings.clear();
    this.updates.reset();
  }

  settingsFor(userId: string): Settings {
    return { ...(this.settings.get(userId) ?? DEFAULT_SETTINGS) };
  }

  /** Ends every open WebSocket (stop of the stack). */
  closeSockets(): void {
    for (const ws of this.sockets) ws.terminate();
    this.sockets.clear();
  }

  private authenticate(req: IncomingMessage, entry: LogEntry, token = bearerToken(req)): { id: string; email: string } {
    if (!token) {
      entry.auth = "missing";
      throw new HttpError(401, "missing bearer token");
    }
    const result = this.auth.checkAccessToken(token);
    if (!result.ok) {
      entry.auth = result.expired ? "expired" : "invalid";
      throw new HttpError(401, result.expired ? "access token expired" : `invalid access token: ${result.message}`);
    }
    entry.auth = "ok";
    entry.user = result.user;
    return result.user;
  }

  async handle(req: IncomingMessage, res: ServerResponse, entry: LogEntry): Promise<void> {
    const url = requestUrl(req);
    const method = req.method ?? "GET";
    try {
      if (url.pathname === "/health") {
        if (method !== "GET") throw new HttpError(405, `method ${method} not allowed`);
        return sendJson(res, 200, { ok: true });
      }
      if (url.pathname === "/updates/latest.json") {
        if (method !== "GET") throw new HttpError(405, `method ${method} not allowed`);
        return await this.updateManifest(req, res, entry);
      }
      if (url.pathname.startsWith("/updates/")) {
        if (method !== "GET") throw new HttpError(405, `method ${method} not allowed`);
        return await this.updates.sendArchive(url.pathname.slice("/updates/".length), res);
      }
      if (url.pathname === STREAM_PATH) throw new HttpError(426, "use a WebSocket for this path");
      const methods = ROUTES[url.pathname];
      if (!methods) throw new HttpError(404, `not found: ${url.pathname}`);
      if (!methods.includes(method)) {
        res.setHeader("Allow", methods.join(", "));
        throw new HttpError(405, `method ${method} not allowed`);
      }
      const user = this.authenticate(req, entry);
      switch (url.pathname) {
        case "/api/respond/manual":
          return await this.respond(req, res, entry, user.id, "manual");
        case "/api/respond/proactive":
          return await this.respond(req, res, entry, user.id, "proactive");
        case "/api/transcribe":
          return await this.transcribe(req, res, entry);
        default:
          return method === "GET" ? await this.getSettings(req, res, entry, user.id) : await this.patchSettings(req, res, entry, user.id);
      }
    } catch (error) {
      if (error instanceof HttpError) {
        entry.error = error.message;
        // An unread body would stall a keep-alive connection.
        req.resume();
        return sendJson(res, error.status, { error: error.message });
      }
      entry.error = (error as Error)?.message ?? String(error);
      this.ctx.say(`[backend] internal error: ${(error as Error)?.stack ?? String(error)}`);
      sendJson(res, 500, { error: "internal error of the devstack backend" });
    }
  }

  /** Answers with a scripted step, or with `build()` when the step does not decide the answer. */
  private async answer(req: IncomingMessage, res: ServerResponse, entry: LogEntry, step: HttpStep | null, build: () => Promise<unknown>): Promise<void> {
    if (step) entry.script = step;
    if (step?.delayMs) {
      if (!(await waitWhileConnected(res, step.delayMs))) {
        entry.aborted = true;
        return;
      }
    }
    if (step?.stall) {
      entry.stalled = true;
      return;
    }
    if (step?.drop) {
      entry.dropped = true;
      req.socket.destroy();
      return;
    }
    if (step?.html !== undefined) return sendText(res, step.status ?? 200, step.html, "text/html; charset=utf-8");
    if (step?.json !== undefined) return sendJson(res, step.status ?? 200, step.json);
    if (step?.error !== undefined) return sendJson(res, step.status ?? 500, { error: step.error });
    if (step?.status !== undefined && step.status >= 400) return sendJson(res, step.status, { error: `scripted failure (status ${step.status})` });
    const body = await build();
    if (res.destroyed) {
      entry.aborted = true;
      return;
    }
    sendJson(res, step?.status ?? 200, body);
  }

  private async multipart(req: IncomingMessage, entry: LogEntry): Promise<Part[]> {
    try {
      const parts = await parseMultipart(req);
      entry.multipart = { parts: summarize(parts) };
      return parts;
    } catch (error) {
      entry.multipart = { error: (error as Error).message };
      throw error;
    }
  }

  // ---- replies ---------------------------------------------------------------

  private async respond(req: IncomingMessage, res: ServerResponse, entry: LogEntry, userId: string, kind: "manual" | "proactive"): Promise<void> {
    const parts = await this.multipart(req, entry);
    const frames = parts.filter((p) => p.name === "screenImage");
    if (frames.some((f) => f.filename === null)) throw new HttpError(400, "screenImage parts must be files");
    let userText = "";
    if (kind === "manual") {
      const textPart = parts.find((p) => p.name === "text");
      if (!textPart) throw new HttpError(400, "text is required");
      if (textPart.filename !== null) throw new HttpError(400, "text must be a plain form field");
      userText = textPart.data.toString("utf8");
      if (!userText.trim()) throw new HttpError(400, "text must not be empty");
    }
    const synthPart = parts.find((p) => p.name === "synthesizeAudio");
    if (!synthPart) throw new HttpError(400, "synthesizeAudio is required");
    const synthValue = synthPart.data.toString("utf8");
    if (synthValue !== "true" && synthValue !== "false") throw new HttpError(400, 'synthesizeAudio must be "true" or "false"');
    const step = this.ctx.scripts.take<ReplyStep>(kind);
    await this.answer(req, res, entry, step, async () => {
      const reply = await this.buildReply(kind, step, { userText, frames: frames.length, synthesize: synthValue === "true", userId }, entry);
      const audio = reply.audio as Record<string, unknown> | undefined;
      entry.reply = {
        ...reply,
        ...(audio
          ? {
              audio: {
                audioMimeType: audio.audioMimeType,
                text: audio.text,
                bytes: typeof audio.audioBase64 === "string" ? Buffer.from(audio.audioBase64, "base64").length : null,
              },
            }
          : {}),
      };
      return reply;
    });
  }

  private async buildReply(
    kind: "manual" | "proactive",
    step: ReplyStep | null,
    input: { userText: string; frames: number; synthesize: boolean; userId: string },
    entry: LogEntry,
  ): Promise<Record<string, unknown>> {
    let text: string | null;
    let didRespond = true;
    let judge: unknown;
    if (kind === "manual") {
      text = step && step.text !== undefined ? step.text : defaultManualReply(input.userText, input.frames);
    } else {
      const settings = this.settingsFor(input.userId);
      const byDefault = settings.proactiveEnabled && this.ctx.options.proactiveDefault === "respond";
      didRespond = step?.didRespond ?? (typeof step?.text === "string" ? true : byDefault);
      text = step && step.text !== undefined ? step.text : didRespond ? DEFAULT_PROACTIVE_TEXT : null;
      judge =
        step?.proactiveJudge !== undefined
          ? step.proactiveJudge
          : {
              shouldRespond: didRespond,
              reason: !settings.proactiveEnabled ? "proactive speech is off in the settings" : didRespond ? "devstack: responding" : "devstack: staying quiet",
              frames: input.frames,
            };
    }
    const reply: Record<string, unknown> = {};
    if (text !== null) reply.text = text;
    const mode = step?.audio ?? "auto";
    if (typeof mode === "object") {
      reply.audio = mode;
    } else if (mode === "speech" || (mode === "auto" && input.synthesize && didRespond)) {
      const audioText = step?.audioText === undefined ? text : step.audioText;
      const spoken = audioText ?? text ?? "";
      const result = await synthesize(spoken);
      if ("wav" in result) {
        reply.audio = { audioBase64: result.wav.toString("base64"), audioMimeType: "audio/wav", ...(audioText !== null ? { text: audioText } : {}) };
      } else {
        entry.error = `speech synthesis failed: ${result.error}`;
        this.ctx.say(`[backend] espeak-ng failed (${result.error}); the reply goes out without audio`);
      }
    }
    if (kind === "proactive") {
      reply.didRespond = didRespond;
      reply.proactiveJudge = judge;
    }
    return reply;
  }

  // ---- transcription ------------------------------------------------------------

  private async transcribe(req: IncomingMessage, res: ServerResponse, entry: LogEntry): Promise<void> {
    const parts = await this.multipart(req, entry);
    const audio = parts.find((p) => p.name === "audio");
    if (!audio) throw new HttpError(400, "audio is required");
    if (audio.filename === null) throw new HttpError(400, "audio must be a file part");
    const wav = parseWav(audio.data);
    entry.wav = wav;
    if (!wav) throw new HttpError(400, "audio must be a WAV file (RIFF/WAVE)");
    const step = this.ctx.scripts.take<TranscribeStep>("transcribe");
    await this.answer(req, res, entry, step, async () => {
      const reply = { text: step?.text ?? defaultTranscript(wav.durationMs) };
      entry.reply = reply;
      return reply;
    });
  }

  // ---- settings ------------------------------------------------------------------

  private async getSettings(req: IncomingMessage, res: ServerResponse, entry: LogEntry, userId: string): Promise<void> {
    const step = this.ctx.scripts.take<HttpStep>("settings-get");
    await this.answer(req, res, entry, step, async () => this.settingsFor(userId));
  }

  private async patchSettings(req: IncomingMessage, res: ServerResponse, entry: LogEntry, userId: string): Promise<void> {
    const body = await readBody(req, 64 << 10);
    let change: unknown;
    try {
      change = JSON.parse(body.toString("utf8"));
    } catch {
      throw new HttpError(400, "invalid JSON body");
    }
    entry.json = change;
    if (typeof change !== "object" || change === null || Array.isArray(change)) throw new HttpError(400, "the body must be a JSON object");
    const patch = change as Record<string, unknown>;
    for (const key of Object.keys(patch)) {
      if (key !== "proactiveEnabled" && key !== "characterType") throw new HttpError(400, `unknown setting: ${key}`);
    }
    if (patch.proactiveEnabled !== undefined && typeof patch.proactiveEnabled !== "boolean") {
      throw new HttpError(400, "proactiveEnabled must be a boolean");
    }
    if (patch.characterType !== undefined && !CHARACTER_IDS.includes(patch.characterType as (typeof CHARACTER_IDS)[number])) {
      throw new HttpError(400, `characterType must be one of ${CHARACTER_IDS.join(", ")}`);
    }
    const step = this.ctx.scripts.take<HttpStep>("settings-patch");
    await this.answer(req, res, entry, step, async () => {
      const next = { ...this.settingsFor(userId), ...(patch as Partial<Settings>) };
      this.settings.set(userId, next);
      return next;
    });
  }

  // ---- update manifest (the build default update endpoint points here) --------------------

  private async updateManifest(req: IncomingMessage, res: ServerResponse, entry: LogEntry): Promise<void> {
    const step = this.ctx.scripts.take<HttpStep>("update-manifest");
    await this.answer(req, res, entry, step, async () => {
      if (this.updates.manifest !== null) return this.updates.manifest;
      const none = { url: `${this.ctx.urls.backend}/updates/none.tar.gz`, signature: "" };
      return {
        version: "0.0.0",
        notes: "devstack: no update offered",
        pub_date: "2026-01-01T00:00:00Z",
        platforms: { "darwin-x86_64": none, "linux-x86_64": none },
      };
    });
  }

  // ---- streaming transcription -----------------------------------------------------

  handleUpgrade(req: IncomingMessage, socket: Duplex, head: Buffer): void {
    socket.on("error", () => {
      // A client that vanishes mid-handshake is not our failure.
    });
    const url = requestUrl(req);
    const entry = this.ctx.log.begin("backend", req, url);
    const started = Date.now();
    const refuse = (status: number, message: string) => {
      entry.status = status;
      entry.error = message;
      entry.durationMs = Date.now() - started;
      this.ctx.trace(`[backend] GET ${url.pathname} (WebSocket) ${status}`);
      refuseUpgrade(socket, status, { error: message });
    };
    if (url.pathname !== STREAM_PATH) return refuse(404, `not found: ${url.pathname}`);
    try {
      this.authenticate(req, entry, url.searchParams.get("token") || bearerToken(req));
    } catch (error) {
      return refuse(401, (error as Error).message);
    }
    const step = this.ctx.scripts.take<StreamStep>("stream");
    if (step) entry.script = step;
    if (step?.reject) return refuse(step.reject.status, step.reject.error ?? `scripted refusal (status ${step.reject.status})`);
    try {
      this.wss.handleUpgrade(req, socket, head, (ws) => {
        entry.status = 101;
        this.ctx.trace(`[backend] GET ${url.pathname} (WebSocket) 101`);
        this.runStream(ws, step, entry, started);
      });
    } catch (error) {
      refuse(400, `bad WebSocket handshake: ${(error as Error).message}`);
    }
  }

  private runStream(ws: WebSocket, step: StreamStep | null, entry: LogEntry, started: number): void {
    const log: StreamLog = { messages: [], pcmBytes: 0, binaryMessages: 0, finalized: false, sent: [], close: null };
    entry.stream = log;
    this.sockets.add(ws);
    const opened = Date.now();
    let serverClosed = false;
    const closeWith = (code: number, reason: string, terminate = false) => {
      if (ws.readyState !== WebSocket.OPEN) return;
      serverClosed = true;
      if (terminate) ws.terminate();
      else ws.close(code, reason);
    };
    const idle = setTimeout(() => closeWith(1001, "idle"), STREAM_IDLE_MS);
    const early = step?.closeBeforeFinalize;
    const closeEarly = () => {
      if (!log.finalized && early) closeWith(early.code ?? 1000, early.reason ?? "", early.terminate);
    };
    const earlyTimer = early?.afterMs !== undefined ? setTimeout(closeEarly, early.afterMs) : null;

    ws.on("message", (data, isBinary) => {
      const bytes = toBuffer(data);
      const at = Date.now() - opened;
      if (isBinary) {
        log.messages.push({ at, type: "binary", bytes: bytes.length });
        if (log.finalized) return;
        log.pcmBytes += bytes.length;
        log.binaryMessages++;
        if (early?.afterBytes !== undefined && log.pcmBytes >= early.afterBytes) closeEarly();
        return;
      }
      const text = bytes.toString("utf8");
      log.messages.push({ at, type: "text", text: text.slice(0, 500) });
      let message: unknown;
      try {
        message = JSON.parse(text);
      } catch {
        return;
      }
      if (typeof message === "object" && message !== null && (message as { type?: unknown }).type === "finalize" && !log.finalized) {
        log.finalized = true;
        void this.answerFinalize(ws, step, log, closeWith).catch((error) => {
          entry.error = (error as Error).message;
        });
      }
    });
    ws.on("close", (code, reason) => {
      clearTimeout(idle);
      if (earlyTimer) clearTimeout(earlyTimer);
      this.sockets.delete(ws);
      log.close = { code, reason: reason.toString("utf8"), by: serverClosed ? "server" : "client" };
      entry.durationMs = Date.now() - started;
      this.ctx.trace(`[backend] stream closed ${code} by ${log.close.by} (${log.pcmBytes} PCM bytes)`);
    });
    ws.on("error", (error) => {
      entry.error = error.message;
    });
  }

  private async answerFinalize(
    ws: WebSocket,
    step: StreamStep | null,
    log: StreamLog,
    closeWith: (code: number, reason: string, terminate?: boolean) => void,
  ): Promise<void> {
    if (step?.stall) return;
    if (step?.delayMs) await sleep(step.delayMs);
    const outgoing: unknown[] = step?.messages
      ? step.messages
      : (step?.transcripts ?? [defaultTranscript(Math.round((log.pcmBytes / 2 / 16000) * 1000))].filter((t) => t)).map((t) => ({
          type: "transcript",
          text: t,
        }));
    for (let i = 0; i < outgoing.length; i++) {
      if (i > 0 && step?.pieceDelayMs) await sleep(step.pieceDelayMs);
      if (ws.readyState !== WebSocket.OPEN) return;
      const message = outgoing[i];
      if (typeof message === "string") ws.send(message);
      else if (typeof message === "object" && message !== null && typeof (message as { binary?: unknown }).binary === "number") {
        ws.send(Buffer.alloc((message as { binary: number }).binary));
      } else {
        ws.send(JSON.stringify(message));
        const piece = message as { type?: unknown; text?: unknown };
        if (piece.type === "transcript" && typeof piece.text === "string") log.sent.push(piece.text);
      }
    }
    if (step?.terminate) closeWith(1006, "", true);
    else closeWith(step?.closeCode ?? 1000, step?.closeReason ?? "");
  }
}
