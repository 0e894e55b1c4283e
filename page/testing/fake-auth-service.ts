// Test double of the auth service behind the real client: answers the
// endpoints the page reaches and records what it was sent.

export interface AuthServiceRequest {
  route: string;
  query: URLSearchParams;
  body: Record<string, unknown>;
}

interface Reply {
  status: number;
  body?: unknown;
}

function base64Url(value: object): string {
  return btoa(JSON.stringify(value)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

export function sessionFor(email: string) {
  const user = { id: `id-${email}`, aud: "authenticated", email, created_at: "2026-01-01T00:00:00Z" };
  const expiresAt = Math.floor(Date.now() / 1000) + 3600;
  return {
    access_token: `${base64Url({ alg: "HS256" })}.${base64Url({ sub: user.id, exp: expiresAt })}.sig`,
    token_type: "bearer",
    expires_in: 3600,
    expires_at: expiresAt,
    refresh_token: `refresh-${email}`,
    user,
  };
}

const defaultReplies: Record<string, Reply> = {
  "/token?grant_type=password": { status: 200, body: sessionFor("demo@example.test") },
  "/token?grant_type=pkce": { status: 200, body: sessionFor("google@example.test") },
  "/signup": { status: 200, body: sessionFor("new@example.test") },
  "/logout": { status: 204 },
};

export function fakeAuthService() {
  const requests: AuthServiceRequest[] = [];
  const replies = new Map<string, Reply>();

  async function fetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
    const url = new URL(input instanceof Request ? input.url : String(input));
    const grant = url.searchParams.get("grant_type");
    const route = url.pathname.replace(/^\/auth\/v1/, "") + (grant ? `?grant_type=${grant}` : "");
    requests.push({ route, query: url.searchParams, body: typeof init?.body === "string" ? JSON.parse(init.body) : {} });
    const reply = replies.get(route) ?? defaultReplies[route] ?? { status: 404, body: { msg: "not found" } };
    return new Response(reply.body === undefined ? null : JSON.stringify(reply.body), {
      status: reply.status,
      headers: { "content-type": "application/json" },
    });
  }

  return {
    fetch,
    requests,
    reply: (route: string, status: number, body?: unknown) => replies.set(route, { status, body }),
  };
}

// The desktop host's auth store as the page sees it: async, string values.
export function fakeHostStore() {
  const entries = new Map<string, string>();
  return {
    entries,
    bridge: {
      getItem: async (key: string) => entries.get(key) ?? null,
      setItem: async (key: string, value: string) => void entries.set(key, value),
      removeItem: async (key: string) => void entries.delete(key),
    },
  };
}
