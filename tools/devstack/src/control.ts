// The control API for tests: plain HTTP on 127.0.0.1, JSON in and out.
// Endpoints are documented in README.md.
import type { IncomingMessage, ServerResponse } from "node:http";
import type { AuthService } from "./auth.ts";
import type { Backend } from "./backend.ts";
import { DEMO_EMAIL, DEMO_PASSWORD } from "./config.ts";
import type { StackContext } from "./context.ts";
import { HttpError, readBody, requestUrl, sendJson } from "./http.ts";
import { defaultOptions, patchOptions, SCRIPT_ENDPOINTS, validateStep, type Options, type ScriptEndpoint } from "./scripts.ts";

async function readJson(req: IncomingMessage): Promise<unknown> {
  const body = await readBody(req, 4 << 20);
  if (body.length === 0) return undefined;
  try {
    return JSON.parse(body.toString("utf8"));
  } catch (error) {
    throw new HttpError(400, `invalid JSON body: ${(error as Error).message}`);
  }
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

export class Control {
  constructor(
    private readonly ctx: StackContext,
    private readonly auth: AuthService,
    private readonly backend: Backend,
    /** The options the stack started with (defaults plus its settings). */
    private readonly startOptions: Options = defaultOptions(),
  ) {}

  /** Everything back to the start: scripts, request log, options, users, sessions, mailbox, settings. */
  reset(): void {
    this.ctx.scripts.clear();
    this.ctx.log.clear();
    Object.assign(this.ctx.options, structuredClone(this.startOptions));
    this.auth.reset();
    this.backend.reset();
  }

  async handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const url = requestUrl(req);
    const method = req.method ?? "GET";
    const parts = url.pathname.split("/").filter(Boolean);
    const route = `${method} /${parts[0] ?? ""}`;
    try {
      switch (route) {
        case "GET /health":
          return sendJson(res, 200, {
            ok: true,
            urls: this.ctx.urls,
            publishableKey: this.ctx.publishableKey,
            demo: { email: DEMO_EMAIL, password: DEMO_PASSWORD },
          });
        case "POST /reset":
          this.reset();
          return sendJson(res, 200, { ok: true });
        case "GET /options":
          return sendJson(res, 200, this.ctx.options);
        case "PATCH /options":
        case "POST /options":
          patchOptions(this.ctx.options, await readJson(req));
          return sendJson(res, 200, this.ctx.options);
        case "GET /users":
          return sendJson(
            res,
            200,
            [...this.auth.users.values()].map((u) => ({ ...this.auth.userJson(u), sessions: this.auth.sessionCount(u.id) })),
          );
        case "POST /users":
          return sendJson(res, 201, this.createUser(await readJson(req)));
        case "DELETE /users": {
          const email = decodeURIComponent(parts[1] ?? url.searchParams.get("email") ?? "");
          const user = this.auth.findUserByEmail(email);
          if (!user) throw new HttpError(404, `no user ${email}`);
          this.auth.deleteUser(user.id);
          return sendJson(res, 200, { ok: true });
        }
        case "GET /mailbox": {
          const to = url.searchParams.get("to")?.toLowerCase();
          const mails = this.auth.mailbox.filter((m) => !to || m.to === to);
          if (parts[1] === "latest") {
            const last = mails.at(-1);
            if (!last) throw new HttpError(404, to ? `no e-mail to ${to}` : "no e-mail sent");
            return sendJson(res, 200, last);
          }
          return sendJson(res, 200, mails);
        }
        case "DELETE /mailbox":
          this.auth.mailbox.length = 0;
          return sendJson(res, 200, { ok: true });
        case "POST /tokens":
          return sendJson(res, 201, this.mintToken(await readJson(req)));
        case "GET /scripts":
          return sendJson(res, 200, this.ctx.scripts.snapshot());
        case "POST /scripts":
        case "PUT /scripts": {
          const endpoint = this.endpoint(parts[1]);
          const body = await readJson(req);
          const steps = (Array.isArray(body) ? body : [body]).map((s) => validateStep(endpoint, s));
          if (method === "PUT") this.ctx.scripts.clear(endpoint);
          const queued = this.ctx.scripts.push(endpoint, steps);
          return sendJson(res, 200, { endpoint, queued });
        }
        case "DELETE /scripts":
          this.ctx.scripts.clear(parts[1] ? this.endpoint(parts[1]) : undefined);
          return sendJson(res, 200, { ok: true });
        case "GET /requests": {
          const since = url.searchParams.get("since");
          return sendJson(
            res,
            200,
            this.ctx.log.list({
              service: url.searchParams.get("service") ?? undefined,
              path: url.searchParams.get("path") ?? undefined,
              method: url.searchParams.get("method") ?? undefined,
              since: since !== null && /^\d+$/.test(since) ? Number(since) : undefined,
            }),
          );
        }
        case "DELETE /requests":
          this.ctx.log.clear();
          return sendJson(res, 200, { ok: true });
        case "PUT /updates": {
          const name = decodeURIComponent(parts.slice(1).join("/"));
          if (name === "latest.json") {
            this.backend.updates.manifest = await readJson(req);
            return sendJson(res, 200, { ok: true });
          }
          const body = await readBody(req, 512 << 20);
          return sendJson(res, 200, this.backend.updates.putArchive(name, body, url.searchParams.get("delivery"), url.searchParams.get("chunkDelayMs")));
        }
        case "GET /settings": {
          const user = this.auth.findUserByEmail(url.searchParams.get("email") ?? DEMO_EMAIL);
          if (!user) throw new HttpError(404, "no such user");
          return sendJson(res, 200, this.backend.settingsFor(user.id));
        }
        default:
          throw new HttpError(404, `no control endpoint ${route}`);
      }
    } catch (error) {
      const status = error instanceof HttpError ? error.status : 500;
      sendJson(res, status, { error: (error as Error)?.message ?? String(error) });
    }
  }

  private endpoint(name: string | undefined): ScriptEndpoint {
    if (!name || !(SCRIPT_ENDPOINTS as readonly string[]).includes(name)) {
      throw new HttpError(404, `unknown script endpoint ${JSON.stringify(name ?? "")}; one of ${SCRIPT_ENDPOINTS.join(", ")}`);
    }
    return name as ScriptEndpoint;
  }

  private createUser(body: unknown) {
    if (!isObject(body) || typeof body.email !== "string" || !/^[^\s@]+@[^\s@]+$/.test(body.email)) {
      throw new HttpError(400, "expected {email, password?, confirmed?, createdAt?, userMetadata?}");
    }
    if (body.password !== undefined && body.password !== null && typeof body.password !== "string") throw new HttpError(400, "password must be a string");
    if (body.confirmed !== undefined && typeof body.confirmed !== "boolean") throw new HttpError(400, "confirmed must be a boolean");
    if (body.createdAt !== undefined && (typeof body.createdAt !== "string" || Number.isNaN(Date.parse(body.createdAt)))) {
      throw new HttpError(400, "createdAt must be an ISO 8601 time");
    }
    if (body.userMetadata !== undefined && !isObject(body.userMetadata)) throw new HttpError(400, "userMetadata must be an object");
    const user = this.auth.createUser({
      email: body.email,
      password: (body.password as string | null | undefined) ?? null,
      confirmed: (body.confirmed as boolean | undefined) ?? true,
      createdAt: body.createdAt ? new Date(body.createdAt as string).toISOString() : undefined,
      userMetadata: body.userMetadata as Record<string, unknown> | undefined,
    });
    return this.auth.userJson(user);
  }

  private mintToken(body: unknown) {
    const input = isObject(body) ? body : {};
    const email = typeof input.email === "string" ? input.email : DEMO_EMAIL;
    const user = this.auth.findUserByEmail(email);
    if (!user) throw new HttpError(404, `no user ${email}`);
    const expires = input.expiresInSeconds;
    if (expires !== undefined && !Number.isInteger(expires)) throw new HttpError(400, "expiresInSeconds must be an integer (negative for an expired token)");
    return this.auth.mintAccessToken(user, expires as number | undefined);
  }
}
