// Stand-in for the hosted Supabase auth service (GoTrue behind the API
// gateway): the endpoints under /auth/v1 that @supabase/supabase-js uses for
// this product, with GoTrue's answers, error bodies and error codes.
import { createHash, randomBytes, randomUUID, timingSafeEqual } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";
import { DEMO_EMAIL, DEMO_PASSWORD } from "./config.ts";
import type { StackContext } from "./context.ts";
import { bearerToken, HttpError, readBody, redirect, requestUrl, sendJson } from "./http.ts";
import { signJwt, verifyJwt, type Claims } from "./jwt.ts";
import type { LogEntry } from "./log.ts";

interface Identity {
  identityId: string;
  id: string;
  provider: "email" | "google";
  identityData: Record<string, unknown>;
  createdAt: string;
  updatedAt: string;
  lastSignInAt: string | null;
}

export interface User {
  id: string;
  email: string;
  salt: string;
  passwordHash: string | null;
  emailConfirmedAt: string | null;
  confirmationSentAt: string | null;
  createdAt: string;
  updatedAt: string;
  lastSignInAt: string | null;
  userMetadata: Record<string, unknown>;
  identities: Identity[];
}

interface Session {
  id: string;
  userId: string;
  createdAt: string;
  amr: { method: string; timestamp: number }[];
}

interface RefreshToken {
  token: string;
  sessionId: string;
  parent: string | null;
  revoked: boolean;
  revokedAt: number | null;
}

interface FlowState {
  id: string;
  authCode: string;
  provider: "email" | "google";
  authMethod: string;
  challenge: string;
  method: "s256" | "plain";
  userId: string | null;
  createdAt: number;
  authCodeIssuedAt: number | null;
}

interface Confirmation {
  token: string;
  userId: string;
  flowStateId: string | null;
  redirectTo: string;
  createdAt: number;
}

export interface Mail {
  id: number;
  to: string;
  type: "signup";
  subject: string;
  /** The confirmation link, served by this stand-in (GET /auth/v1/verify). */
  link: string;
  sentAt: string;
}

/** A GoTrue HTTPError: `{code, message}` for API version 2024-01-01, else `{code, error_code, msg}`. */
class AuthError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly extra: Record<string, unknown> = {},
  ) {
    super(message);
  }
}

/** A GoTrue OAuthError: `{error, error_description}` with status 400. */
class OAuthError extends Error {
  constructor(
    readonly error: string,
    readonly description = "",
  ) {
    super(description || error);
  }
}

/** The API gateway's refusal (missing or wrong `apikey`). */
class GatewayError extends Error {
  constructor(
    readonly status: number,
    message: string,
    readonly hint: string,
  ) {
    super(message);
  }
}

const CONFIRMATION_TTL_MS = 24 * 60 * 60 * 1000;
const MIN_PASSWORD_LENGTH = 6;
const EMAIL_PATTERN = /^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*$/;
const OPEN_ROUTES = new Set(["/authorize", "/verify", "/callback", "/health"]);

const nowIso = () => new Date().toISOString();
const hashPassword = (password: string, salt: string) => createHash("sha256").update(`${salt}:${password}`).digest("hex");

/** A UUID that stays the same for an e-mail address (the demo user keeps its id across restarts). */
function stableUuid(seed: string): string {
  const hex = createHash("sha256").update(`velka-devstack:${seed}`).digest("hex");
  const variant = ((parseInt(hex[16], 16) & 0x3) | 0x8).toString(16);
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-4${hex.slice(13, 16)}-${variant}${hex.slice(17, 20)}-${hex.slice(20, 32)}`;
}

function s256(verifier: string): string {
  return createHash("sha256").update(verifier).digest("base64url");
}

function sameText(a: string, b: string): boolean {
  const x = Buffer.from(a);
  const y = Buffer.from(b);
  return x.length === y.length && timingSafeEqual(x, y);
}

/** Adds query parameters to a redirect target (also for custom schemes). */
function withQuery(target: string, params: Record<string, string>): string {
  const url = new URL(target);
  for (const [k, v] of Object.entries(params)) url.searchParams.set(k, v);
  return url.toString();
}

function errorRedirect(target: string, params: Record<string, string>): string {
  const url = new URL(withQuery(target, params));
  url.hash = new URLSearchParams(params).toString();
  return url.toString();
}

function apiVersionOf(req: IncomingMessage): string | null {
  const value = req.headers["x-supabase-api-version"];
  if (typeof value !== "string") return null;
  return /^\d{4}-\d{2}-\d{2}$/.test(value) && value >= "2024-01-01" ? "2024-01-01" : null;
}

export class AuthService {
  readonly users = new Map<string, User>();
  private byEmail = new Map<string, string>();
  private sessions = new Map<string, Session>();
  private refreshTokens = new Map<string, RefreshToken>();
  private flowStates = new Map<string, FlowState>();
  private confirmations = new Map<string, Confirmation>();
  readonly mailbox: Mail[] = [];
  private nextMailId = 1;

  constructor(private readonly ctx: StackContext) {
    this.reset();
  }

  /** Back to the start: only the demo account, no sessions, empty mailbox. */
  reset(): void {
    this.users.clear();
    this.byEmail.clear();
    this.sessions.clear();
    this.refreshTokens.clear();
    this.flowStates.clear();
    this.confirmations.clear();
    this.mailbox.length = 0;
    this.createUser({ email: DEMO_EMAIL, password: DEMO_PASSWORD, confirmed: true });
  }

  // ---- users -----------------------------------------------------------

  findUserByEmail(email: string): User | undefined {
    const id = this.byEmail.get(email.trim().toLowerCase());
    return id ? this.users.get(id) : undefined;
  }

  /** Creates (or replaces) a user with an e-mail identity. */
  createUser(input: { email: string; password?: string | null; confirmed?: boolean; createdAt?: string; userMetadata?: Record<string, unknown> }): User {
    const email = input.email.trim().toLowerCase();
    const existing = this.findUserByEmail(email);
    if (existing) this.deleteUser(existing.id);
    const now = nowIso();
    const createdAt = input.createdAt ?? now;
    const id = email === DEMO_EMAIL ? stableUuid(email) : randomUUID();
    const salt = randomBytes(8).toString("hex");
    const confirmed = input.confirmed ?? true;
    const user: User = {
      id,
      email,
      salt,
      passwordHash: input.password ? hashPassword(input.password, salt) : null,
      emailConfirmedAt: confirmed ? createdAt : null,
      confirmationSentAt: null,
      createdAt,
      updatedAt: createdAt,
      lastSignInAt: null,
      userMetadata: { ...(input.userMetadata ?? {}) },
      identities: [],
    };
    user.identities.push(this.emailIdentity(user));
    this.syncEmailIdentity(user);
    this.users.set(id, user);
    this.byEmail.set(email, id);
    return user;
  }

  deleteUser(id: string): void {
    const user = this.users.get(id);
    if (!user) return;
    this.users.delete(id);
    this.byEmail.delete(user.email);
    for (const session of [...this.sessions.values()]) if (session.userId === id) this.dropSession(session.id);
  }

  private emailIdentity(user: User): Identity {
    return {
      identityId: randomUUID(),
      id: user.id,
      provider: "email",
      identityData: {},
      createdAt: user.createdAt,
      updatedAt: user.createdAt,
      lastSignInAt: null,
    };
  }

  private syncEmailIdentity(user: User): void {
    const identity = user.identities.find((i) => i.provider === "email");
    const verified = user.emailConfirmedAt !== null;
    if (identity) identity.identityData = { email: user.email, email_verified: verified, phone_verified: false, sub: user.id };
    user.userMetadata = { ...user.userMetadata, email: user.email, email_verified: verified, phone_verified: false, sub: user.id };
  }

  private confirm(user: User): void {
    if (!user.emailConfirmedAt) user.emailConfirmedAt = nowIso();
    user.updatedAt = nowIso();
    this.syncEmailIdentity(user);
  }

  /** The user record as GoTrue returns it. */
  userJson(user: User): Record<string, unknown> {
    const providers = [...new Set(user.identities.map((i) => i.provider))];
    return {
      id: user.id,
      aud: "authenticated",
      role: "authenticated",
      email: user.email,
      ...(user.emailConfirmedAt ? { email_confirmed_at: user.emailConfirmedAt } : {}),
      phone: "",
      ...(user.confirmationSentAt ? { confirmation_sent_at: user.confirmationSentAt } : {}),
      ...(user.emailConfirmedAt ? { confirmed_at: user.emailConfirmedAt } : {}),
      ...(user.lastSignInAt ? { last_sign_in_at: user.lastSignInAt } : {}),
      app_metadata: { provider: providers[0] ?? "email", providers },
      user_metadata: user.userMetadata,
      identities: user.identities.map((i) => ({
        identity_id: i.identityId,
        id: i.id,
        user_id: user.id,
        identity_data: i.identityData,
        provider: i.provider,
        last_sign_in_at: i.lastSignInAt ?? i.createdAt,
        created_at: i.createdAt,
        updated_at: i.updatedAt,
        email: user.email,
      })),
      created_at: user.createdAt,
      updated_at: user.updatedAt,
      is_anonymous: false,
    };
  }

  // ---- sessions and tokens -------------------------------------------------

  private accessToken(user: User, session: Session): { token: string; expiresAt: number; expiresIn: number } {
    const expiresIn = this.ctx.options.accessTokenExpirySeconds;
    const iat = Math.floor(Date.now() / 1000);
    const expiresAt = iat + expiresIn;
    const providers = [...new Set(user.identities.map((i) => i.provider))];
    const claims: Claims = {
      iss: `${this.ctx.urls.auth}/auth/v1`,
      sub: user.id,
      aud: "authenticated",
      exp: expiresAt,
      iat,
      email: user.email,
      phone: "",
      app_metadata: { provider: providers[0] ?? "email", providers },
      user_metadata: user.userMetadata,
      role: "authenticated",
      aal: "aal1",
      amr: session.amr,
      session_id: session.id,
      is_anonymous: false,
    };
    return { token: signJwt(claims, this.ctx.jwtSecret), expiresAt, expiresIn };
  }

  private newRefreshToken(sessionId: string, parent: string | null): RefreshToken {
    const token: RefreshToken = { token: randomBytes(12).toString("base64url"), sessionId, parent, revoked: false, revokedAt: null };
    this.refreshTokens.set(token.token, token);
    return token;
  }

  private tokenResponse(user: User, session: Session, refresh: RefreshToken): Record<string, unknown> {
    const access = this.accessToken(user, session);
    return {
      access_token: access.token,
      token_type: "bearer",
      expires_in: access.expiresIn,
      expires_at: access.expiresAt,
      refresh_token: refresh.token,
      user: this.userJson(user),
    };
  }

  /** Starts a session and answers with its tokens. */
  issueSession(user: User, method: string): Record<string, unknown> {
    const now = nowIso();
    const session: Session = { id: randomUUID(), userId: user.id, createdAt: now, amr: [{ method, timestamp: Math.floor(Date.now() / 1000) }] };
    this.sessions.set(session.id, session);
    user.lastSignInAt = now;
    const identity = user.identities.find((i) => i.provider === (method === "oauth" ? "google" : "email"));
    if (identity) identity.lastSignInAt = now;
    return this.tokenResponse(user, session, this.newRefreshToken(session.id, null));
  }

  private dropSession(sessionId: string): void {
    this.sessions.delete(sessionId);
    for (const [token, entry] of this.refreshTokens) if (entry.sessionId === sessionId) this.refreshTokens.delete(token);
  }

  /** Number of live sessions of a user (for tests). */
  sessionCount(userId: string): number {
    return [...this.sessions.values()].filter((s) => s.userId === userId).length;
  }

  /**
   * Checks an access token as a resource server does (signature, expiry,
   * audience); the session is not looked up.
   */
  checkAccessToken(token: string): { ok: true; user: { id: string; email: string } } | { ok: false; expired: boolean; message: string } {
    const result = verifyJwt(token, this.ctx.jwtSecret);
    if (!result.ok) return { ok: false, expired: result.reason === "expired", message: result.message };
    return { ok: true, user: { id: String(result.claims.sub), email: typeof result.claims.email === "string" ? result.claims.email : "" } };
  }

  /** GoTrue's requireAuthentication: a valid JWT whose user and session exist. */
  private authenticate(req: IncomingMessage): { user: User; session: Session; claims: Claims } {
    const token = bearerToken(req);
    if (!token) throw new AuthError(401, "no_authorization", "This endpoint requires a valid Bearer token");
    const result = verifyJwt(token, this.ctx.jwtSecret);
    if (!result.ok) throw new AuthError(403, "bad_jwt", `invalid JWT: unable to parse or verify signature, ${result.message}`);
    const user = this.users.get(String(result.claims.sub));
    if (!user) throw new AuthError(403, "user_not_found", "User from sub claim in JWT does not exist");
    const sessionId = result.claims.session_id;
    const session = this.sessions.get(typeof sessionId === "string" ? sessionId : "");
    if (!session || session.userId !== user.id) {
      throw new AuthError(403, "session_not_found", "Session from session_id claim in JWT does not exist");
    }
    return { user, session, claims: result.claims };
  }

  // ---- helpers -------------------------------------------------------------

  /** Redirect targets on loopback and the app's deep link are allowed; others fall back to the site URL. */
  private redirectTarget(raw: string | null | undefined): string {
    if (raw) {
      try {
        const url = new URL(raw);
        const loopback = ["localhost", "127.0.0.1", "[::1]"].includes(url.hostname);
        if (((url.protocol === "http:" || url.protocol === "https:") && loopback) || url.protocol === "nelochat:") return url.toString();
      } catch {
        // Not a URL: the site URL.
      }
    }
    return this.ctx.urls.webapp;
  }

  private checkPkceParams(challenge: unknown, method: unknown): { challenge: string; method: "s256" | "plain" } | null {
    const c = typeof challenge === "string" ? challenge : "";
    const m = typeof method === "string" ? method : "";
    if (!c && !m) return null;
    if (!c || !m) throw new AuthError(400, "validation_failed", "PKCE flow requires code_challenge_method and code_challenge");
    if (c.length < 43 || c.length > 128) throw new AuthError(400, "validation_failed", "code challenge has to be between 43 and 128 characters");
    const lower = m.toLowerCase();
    if (lower !== "s256" && lower !== "plain") throw new AuthError(400, "validation_failed", `code challenge method not supported: ${m}`);
    return { challenge: c, method: lower };
  }

  private newFlowState(
    pkce: { challenge: string; method: "s256" | "plain" },
    provider: FlowState["provider"],
    authMethod: string,
    userId: string | null,
  ): FlowState {
    const state: FlowState = {
      id: randomUUID(),
      authCode: randomUUID(),
      provider,
      authMethod,
      challenge: pkce.challenge,
      method: pkce.method,
      userId,
      createdAt: Date.now(),
      authCodeIssuedAt: userId ? Date.now() : null,
    };
    this.flowStates.set(state.id, state);
    return state;
  }

  private async readJson(req: IncomingMessage): Promise<Record<string, unknown>> {
    let body: Buffer;
    try {
      body = await readBody(req, 1 << 20);
    } catch (error) {
      throw new AuthError(error instanceof HttpError ? error.status : 400, "bad_json", (error as Error).message);
    }
    let value: unknown;
    try {
      value = JSON.parse(body.toString("utf8"));
    } catch (error) {
      throw new AuthError(400, "bad_json", `Could not parse request body as JSON: ${(error as Error).message}`);
    }
    if (typeof value !== "object" || value === null || Array.isArray(value)) {
      throw new AuthError(400, "bad_json", "Could not parse request body as JSON: the body is not a JSON object");
    }
    return value as Record<string, unknown>;
  }

  private sendError(req: IncomingMessage, res: ServerResponse, error: unknown, entry: LogEntry): void {
    if (error instanceof GatewayError) {
      entry.error = error.message;
      sendJson(res, error.status, { message: error.message, hint: error.hint });
      return;
    }
    if (error instanceof OAuthError) {
      entry.error = error.message;
      sendJson(res, 400, { error: error.error, ...(error.description ? { error_description: error.description } : {}) });
      return;
    }
    const e =
      error instanceof AuthError ? error : new AuthError(500, "unexpected_failure", "Unexpected failure, please check server logs for more information");
    if (!(error instanceof AuthError)) this.ctx.say(`[auth] internal error: ${(error as Error)?.stack ?? String(error)}`);
    entry.error = e.message;
    const version = apiVersionOf(req);
    const headers: Record<string, string> = { "x-sb-error-code": e.code };
    if (version) {
      headers["x-supabase-api-version"] = version;
      sendJson(res, e.status, { code: e.code, message: e.message, ...e.extra }, headers);
    } else {
      sendJson(res, e.status, { code: e.status, error_code: e.code, msg: e.message, ...e.extra }, headers);
    }
  }

  private send(req: IncomingMessage, res: ServerResponse, status: number, body: unknown): void {
    const version = apiVersionOf(req);
    sendJson(res, status, body, version ? { "x-supabase-api-version": version } : {});
  }

  private checkApiKey(req: IncomingMessage, url: URL): void {
    const header = req.headers.apikey;
    const given = (typeof header === "string" ? header : undefined) ?? url.searchParams.get("apikey") ?? undefined;
    if (!given) throw new GatewayError(401, "No API key found in request", "No `apikey` request header or url param was found.");
    if (!this.ctx.publishableKey || !sameText(given, this.ctx.publishableKey)) {
      throw new GatewayError(401, "Invalid API key", "Double check your Supabase `anon` or `service_role` API key.");
    }
  }

  // ---- routing ---------------------------------------------------------------

  async handle(req: IncomingMessage, res: ServerResponse, entry: LogEntry): Promise<void> {
    const url = requestUrl(req);
    try {
      if (!url.pathname.startsWith("/auth/v1/")) {
        sendJson(res, 404, { message: "no Route matched with those values" });
        return;
      }
      const route = url.pathname.slice("/auth/v1".length).replace(/\/+$/, "") || "/";
      if (!OPEN_ROUTES.has(route)) this.checkApiKey(req, url);
      const method = req.method ?? "GET";
      const allow = (...methods: string[]) => {
        if (!methods.includes(method)) throw new AuthError(405, "method_not_allowed", `Method ${method} not allowed on ${route}`);
      };
      switch (route) {
        case "/token":
          allow("POST");
          return await this.token(req, res, url, entry);
        case "/signup":
          allow("POST");
          return await this.signup(req, res, url, entry);
        case "/logout":
          allow("POST");
          return this.logout(req, res, url);
        case "/user":
          allow("GET", "PUT");
          return method === "GET" ? this.getUser(req, res) : await this.updateUser(req, res, entry);
        case "/authorize":
          allow("GET");
          return this.authorize(req, res, url);
        case "/verify":
          allow("GET");
          return this.verify(res, url);
        case "/settings":
          allow("GET");
          return this.send(req, res, 200, {
            external: { email: true, google: true, phone: false },
            disable_signup: false,
            mailer_autoconfirm: !this.ctx.options.signupRequiresConfirmation,
            phone_autoconfirm: false,
            sms_provider: "",
            saml_enabled: false,
          });
        case "/health":
          allow("GET");
          return this.send(req, res, 200, { version: "velka-devstack", name: "GoTrue", description: "Velka devstack stand-in for the Supabase auth service" });
        default:
          throw new AuthError(404, "not_found", `Not found: ${url.pathname}`);
      }
    } catch (error) {
      this.sendError(req, res, error, entry);
    }
  }

  // ---- /token -------------------------------------------------------------------

  private async token(req: IncomingMessage, res: ServerResponse, url: URL, entry: LogEntry): Promise<void> {
    const grant = url.searchParams.get("grant_type") ?? "";
    if (!["password", "refresh_token", "pkce"].includes(grant)) throw new OAuthError("unsupported_grant_type");
    const body = await this.readJson(req);
    entry.json = { ...body, ...(body.password !== undefined ? { password: "[redacted]" } : {}) };
    if (grant === "password") return this.send(req, res, 200, this.passwordGrant(body));
    if (grant === "refresh_token") return this.send(req, res, 200, this.refreshGrant(body));
    return this.send(req, res, 200, this.pkceGrant(body));
  }

  private passwordGrant(body: Record<string, unknown>): Record<string, unknown> {
    const email = typeof body.email === "string" ? body.email.trim().toLowerCase() : "";
    const password = typeof body.password === "string" ? body.password : "";
    if (!email) {
      if (typeof body.phone === "string" && body.phone) throw new AuthError(422, "phone_provider_disabled", "Phone logins are disabled");
      throw new AuthError(400, "validation_failed", "missing email or phone");
    }
    const user = this.findUserByEmail(email);
    if (!user || !user.passwordHash || !sameText(hashPassword(password, user.salt), user.passwordHash)) {
      throw new AuthError(400, "invalid_credentials", "Invalid login credentials");
    }
    if (!user.emailConfirmedAt) throw new AuthError(400, "email_not_confirmed", "Email not confirmed");
    return this.issueSession(user, "password");
  }

  private refreshGrant(body: Record<string, unknown>): Record<string, unknown> {
    const given = typeof body.refresh_token === "string" ? body.refresh_token : "";
    if (!given) throw new AuthError(400, "validation_failed", "refresh_token required");
    const notFound = () => new AuthError(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
    const token = this.refreshTokens.get(given);
    if (!token) throw notFound();
    const session = this.sessions.get(token.sessionId);
    const user = session ? this.users.get(session.userId) : undefined;
    if (!session || !user) throw notFound();
    if (token.revoked) {
      // Reuse of a rotated token: inside the reuse window the current child is
      // handed out again (parallel refreshes); otherwise the session ends.
      const child = [...this.refreshTokens.values()].find((t) => t.parent === token.token && !t.revoked);
      const window = this.ctx.options.refreshTokenReuseIntervalSeconds * 1000;
      if (child && token.revokedAt !== null && Date.now() - token.revokedAt <= window) {
        return this.tokenResponse(user, session, child);
      }
      this.dropSession(session.id);
      throw new AuthError(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
    }
    token.revoked = true;
    token.revokedAt = Date.now();
    return this.tokenResponse(user, session, this.newRefreshToken(session.id, token.token));
  }

  private pkceGrant(body: Record<string, unknown>): Record<string, unknown> {
    const code = typeof body.auth_code === "string" ? body.auth_code : "";
    const verifier = typeof body.code_verifier === "string" ? body.code_verifier : "";
    if (!code || !verifier) throw new AuthError(400, "validation_failed", "invalid request: both auth code and code verifier should be non-empty");
    const state = [...this.flowStates.values()].find((s) => s.authCode === code);
    if (!state || !state.userId) throw new AuthError(404, "flow_state_not_found", "invalid flow state, no valid flow state found");
    const issued = state.authCodeIssuedAt ?? state.createdAt;
    if (Date.now() > issued + this.ctx.options.flowStateExpirySeconds * 1000) {
      throw new AuthError(422, "flow_state_expired", "invalid flow state, flow state has expired");
    }
    const expected = state.method === "s256" ? s256(verifier) : verifier;
    if (!sameText(expected, state.challenge)) {
      throw new AuthError(400, "bad_code_verifier", "code challenge does not match previously saved code verifier");
    }
    const user = this.users.get(state.userId);
    if (!user) throw new AuthError(404, "user_not_found", "User not found");
    this.flowStates.delete(state.id);
    const response = this.issueSession(user, state.authMethod);
    if (state.provider === "google") response.provider_token = `devstack-google-${randomBytes(9).toString("base64url")}`;
    return response;
  }

  // ---- /signup and /verify --------------------------------------------------------

  private async signup(req: IncomingMessage, res: ServerResponse, url: URL, entry: LogEntry): Promise<void> {
    const body = await this.readJson(req);
    entry.json = { ...body, ...(body.password !== undefined ? { password: "[redacted]" } : {}) };
    const email = typeof body.email === "string" ? body.email.trim().toLowerCase() : "";
    const password = typeof body.password === "string" ? body.password : "";
    if (!email) {
      if (typeof body.phone === "string" && body.phone) throw new AuthError(422, "phone_provider_disabled", "Phone signups are disabled");
      throw new AuthError(400, "validation_failed", "To signup, please provide your email");
    }
    if (!EMAIL_PATTERN.test(email)) throw new AuthError(400, "validation_failed", "Unable to validate email address: invalid format");
    if (!password) throw new AuthError(400, "validation_failed", "Signup requires a valid password");
    if (password.length < MIN_PASSWORD_LENGTH) {
      throw new AuthError(422, "weak_password", `Password should be at least ${MIN_PASSWORD_LENGTH} characters.`, { weak_password: { reasons: ["length"] } });
    }
    const pkce = this.checkPkceParams(body.code_challenge, body.code_challenge_method);
    const redirectTo = this.redirectTarget(url.searchParams.get("redirect_to"));
    const data = typeof body.data === "object" && body.data !== null && !Array.isArray(body.data) ? (body.data as Record<string, unknown>) : {};
    const existing = this.findUserByEmail(email);

    if (!this.ctx.options.signupRequiresConfirmation) {
      if (existing?.emailConfirmedAt) throw new AuthError(422, "user_already_exists", "User already registered");
      const user = existing ?? this.createUser({ email, password, confirmed: true, userMetadata: data });
      if (existing) {
        existing.passwordHash = hashPassword(password, existing.salt);
        this.confirm(existing);
      }
      return this.send(req, res, 200, this.issueSession(user, "password"));
    }

    if (existing?.emailConfirmedAt) {
      // GoTrue hides whether the address is registered: a fake user, no e-mail.
      const now = nowIso();
      return this.send(req, res, 200, {
        id: randomUUID(),
        aud: "authenticated",
        role: "authenticated",
        email,
        phone: "",
        confirmation_sent_at: now,
        app_metadata: { provider: "email", providers: ["email"] },
        user_metadata: {},
        identities: [],
        created_at: now,
        updated_at: now,
        is_anonymous: false,
      });
    }
    const user = existing ?? this.createUser({ email, password, confirmed: false, userMetadata: data });
    if (existing) {
      existing.passwordHash = hashPassword(password, existing.salt);
      existing.userMetadata = { ...existing.userMetadata, ...data };
      this.syncEmailIdentity(existing);
    }
    const flow = pkce ? this.newFlowState(pkce, "email", "email/signup", null) : null;
    const token = (flow ? "pkce_" : "") + randomBytes(28).toString("hex");
    this.confirmations.set(token, { token, userId: user.id, flowStateId: flow?.id ?? null, redirectTo, createdAt: Date.now() });
    user.confirmationSentAt = nowIso();
    const link = `${this.ctx.urls.auth}/auth/v1/verify?${new URLSearchParams({ token, type: "signup", redirect_to: redirectTo }).toString()}`;
    const mail: Mail = { id: this.nextMailId++, to: email, type: "signup", subject: "Confirm Your Signup", link, sentAt: user.confirmationSentAt };
    this.mailbox.push(mail);
    this.ctx.say(`[auth] confirmation e-mail to ${email}: ${link}`);
    return this.send(req, res, 200, this.userJson(user));
  }

  private verify(res: ServerResponse, url: URL): void {
    const token = url.searchParams.get("token") ?? "";
    const type = url.searchParams.get("type") ?? "";
    const confirmation = this.confirmations.get(token);
    const target = url.searchParams.get("redirect_to")
      ? this.redirectTarget(url.searchParams.get("redirect_to"))
      : (confirmation?.redirectTo ?? this.ctx.urls.webapp);
    const fail = () =>
      redirect(res, errorRedirect(target, { error: "access_denied", error_code: "otp_expired", error_description: "Email link is invalid or has expired" }));
    if (!confirmation || !["signup", "email"].includes(type) || Date.now() - confirmation.createdAt > CONFIRMATION_TTL_MS) return fail();
    const user = this.users.get(confirmation.userId);
    if (!user) return fail();
    this.confirmations.delete(token);
    this.confirm(user);
    const flow = confirmation.flowStateId ? this.flowStates.get(confirmation.flowStateId) : undefined;
    if (flow) {
      flow.userId = user.id;
      flow.authCodeIssuedAt = Date.now();
      return redirect(res, withQuery(target, { code: flow.authCode }));
    }
    if (confirmation.flowStateId) return fail();
    // Implicit flow: the session travels in the fragment.
    const session = this.issueSession(user, "otp");
    const fragment = new URLSearchParams({
      access_token: String(session.access_token),
      expires_at: String(session.expires_at),
      expires_in: String(session.expires_in),
      refresh_token: String(session.refresh_token),
      token_type: "bearer",
      type: "signup",
    });
    const out = new URL(target);
    out.hash = fragment.toString();
    redirect(res, out.toString());
  }

  // ---- /authorize (Google, played by the stand-in) ----------------------------------

  private authorize(_req: IncomingMessage, res: ServerResponse, url: URL): void {
    const provider = url.searchParams.get("provider") ?? "";
    if (provider !== "google") {
      throw new AuthError(400, "validation_failed", `Unsupported provider: provider ${provider || "(missing)"} could not be found`);
    }
    const pkce = this.checkPkceParams(url.searchParams.get("code_challenge"), url.searchParams.get("code_challenge_method"));
    const target = this.redirectTarget(url.searchParams.get("redirect_to"));
    const failure = this.ctx.options.nextGoogleError;
    if (failure) {
      this.ctx.options.nextGoogleError = null;
      return redirect(
        res,
        errorRedirect(target, {
          error: failure.error ?? "access_denied",
          ...(failure.error_code ? { error_code: failure.error_code } : {}),
          error_description: failure.error_description,
        }),
      );
    }
    const email = (url.searchParams.get("login_hint") || this.ctx.options.googleEmail).toLowerCase();
    const user = this.googleUser(email);
    if (pkce) {
      const flow = this.newFlowState(pkce, "google", "oauth", user.id);
      return redirect(res, withQuery(target, { code: flow.authCode }));
    }
    const session = this.issueSession(user, "oauth");
    const out = new URL(target);
    out.hash = new URLSearchParams({
      access_token: String(session.access_token),
      expires_at: String(session.expires_at),
      expires_in: String(session.expires_in),
      provider_token: `devstack-google-${randomBytes(9).toString("base64url")}`,
      refresh_token: String(session.refresh_token),
      token_type: "bearer",
    }).toString();
    redirect(res, out.toString());
  }

  /** The user behind a Google account: linked to an existing e-mail user, else created confirmed. */
  private googleUser(email: string): User {
    const user = this.findUserByEmail(email) ?? this.createUser({ email, password: null, confirmed: true });
    const sub = BigInt(`0x${createHash("sha256").update(`google:${email}`).digest("hex").slice(0, 15)}`).toString();
    const name = email.split("@")[0];
    const data = {
      iss: "https://accounts.google.com",
      sub,
      name,
      full_name: name,
      email,
      email_verified: true,
      phone_verified: false,
      picture: "",
      avatar_url: "",
      provider_id: sub,
    };
    let identity = user.identities.find((i) => i.provider === "google");
    if (!identity) {
      identity = { identityId: randomUUID(), id: sub, provider: "google", identityData: data, createdAt: nowIso(), updatedAt: nowIso(), lastSignInAt: null };
      user.identities.push(identity);
    }
    identity.identityData = data;
    this.confirm(user);
    user.userMetadata = { ...user.userMetadata, ...data };
    return user;
  }

  // ---- /logout and /user ---------------------------------------------------------------

  private logout(req: IncomingMessage, res: ServerResponse, url: URL): void {
    const scope = url.searchParams.get("scope") ?? "global";
    if (!["global", "local", "others"].includes(scope)) throw new AuthError(400, "validation_failed", `Unsupported logout scope "${scope}"`);
    const { user, session } = this.authenticate(req);
    for (const s of [...this.sessions.values()]) {
      if (s.userId !== user.id) continue;
      if (scope === "global" || (scope === "local" && s.id === session.id) || (scope === "others" && s.id !== session.id)) this.dropSession(s.id);
    }
    res.statusCode = 204;
    res.end();
  }

  private getUser(req: IncomingMessage, res: ServerResponse): void {
    const { user } = this.authenticate(req);
    this.send(req, res, 200, this.userJson(user));
  }

  private async updateUser(req: IncomingMessage, res: ServerResponse, entry: LogEntry): Promise<void> {
    const { user } = this.authenticate(req);
    const body = await this.readJson(req);
    entry.json = { ...body, ...(body.password !== undefined ? { password: "[redacted]" } : {}) };
    if (body.password !== undefined) {
      if (typeof body.password !== "string" || body.password.length < MIN_PASSWORD_LENGTH) {
        throw new AuthError(422, "weak_password", `Password should be at least ${MIN_PASSWORD_LENGTH} characters.`, { weak_password: { reasons: ["length"] } });
      }
      user.passwordHash = hashPassword(body.password, user.salt);
    }
    if (body.data !== undefined) {
      if (typeof body.data !== "object" || body.data === null || Array.isArray(body.data))
        throw new AuthError(400, "validation_failed", "data must be an object");
      user.userMetadata = { ...user.userMetadata, ...(body.data as Record<string, unknown>) };
    }
    user.updatedAt = nowIso();
    this.send(req, res, 200, this.userJson(user));
  }

  /** An access token for a user without a sign-in (control API); negative lifetimes make expired tokens. */
  mintAccessToken(user: User, expiresInSeconds?: number): Record<string, unknown> {
    const saved = this.ctx.options.accessTokenExpirySeconds;
    if (expiresInSeconds !== undefined) this.ctx.options.accessTokenExpirySeconds = expiresInSeconds;
    try {
      return this.issueSession(user, "password");
    } finally {
      this.ctx.options.accessTokenExpirySeconds = saved;
    }
  }
}
