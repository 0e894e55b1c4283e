// The real Supabase client (the page's pinned version) against the stand-in.
import { createHash } from "node:crypto";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { DEMO, startTestStack, TEST_KEY, until, type TestStack } from "./helpers.ts";

let t: TestStack;
let callback: string;

beforeAll(async () => {
  t = await startTestStack();
  callback = `${t.stack.urls.webapp}/desktop-auth/callback`;
});
afterAll(() => t.close());
beforeEach(async () => {
  expect((await t.control("POST", "/reset")).status).toBe(200);
});

/** Follows one redirect by hand and answers its Location. */
async function location(url: string, init: RequestInit = {}): Promise<string> {
  const response = await t.fetch(url, { ...init, redirect: "manual" });
  expect(response.status).toBe(302);
  return response.headers.get("location")!;
}

/** The trip through the browser: auth-service redirect → web app callback → deep link. */
async function deepLinkAfter(url: string): Promise<URL> {
  const toWebApp = await location(url);
  expect(toWebApp.startsWith(callback)).toBe(true);
  const deepLink = new URL(await location(toWebApp));
  expect(`${deepLink.protocol}//${deepLink.host}${deepLink.pathname}`).toBe("nelochat://auth/callback");
  return deepLink;
}

describe("password sign-in", () => {
  it("signs the demo account in and rejects a wrong password like GoTrue", async () => {
    const { supabase, storage } = t.client();
    const { data, error } = await supabase.auth.signInWithPassword(DEMO);
    expect(error).toBeNull();
    expect(data.session?.access_token.split(".")).toHaveLength(3);
    expect(data.session?.token_type).toBe("bearer");
    expect(data.user?.email).toBe(DEMO.email);
    expect(JSON.parse(storage.get("sb-127-auth-token")!).access_token).toBe(data.session!.access_token);
    const me = await supabase.auth.getUser();
    expect(me.data.user?.id).toBe(data.user!.id);

    const wrong = await t.client().supabase.auth.signInWithPassword({ email: DEMO.email, password: "nope-nope" });
    expect(wrong.error?.message).toBe("Invalid login credentials");
    expect(wrong.error?.status).toBe(400);
    expect(wrong.error?.code).toBe("invalid_credentials");
  });

  it("refuses requests without the publishable key like the API gateway", async () => {
    const token = `${t.stack.urls.auth}/auth/v1/token?grant_type=password`;
    const body = JSON.stringify(DEMO);
    const none = await t.fetch(token, { method: "POST", body, headers: { "content-type": "application/json" } });
    expect(none.status).toBe(401);
    expect(await none.json()).toMatchObject({ message: "No API key found in request" });
    const wrong = await t.fetch(token, { method: "POST", body, headers: { "content-type": "application/json", apikey: "sb_publishable_wrong" } });
    expect(wrong.status).toBe(401);
    expect(await wrong.json()).toMatchObject({ message: "Invalid API key" });
    const bad = await t.fetch(token, { method: "POST", body: "{oops", headers: { apikey: TEST_KEY, "x-supabase-api-version": "2024-01-01" } });
    expect(bad.status).toBe(400);
    expect((await bad.json()).code).toBe("bad_json");
    const preflight = await t.fetch(token, {
      method: "OPTIONS",
      headers: { origin: "velka://app", "access-control-request-method": "POST", "access-control-request-headers": "apikey, x-client-info, content-type" },
    });
    expect(preflight.status).toBe(204);
    expect(preflight.headers.get("access-control-allow-origin")).toBe("velka://app");
    expect(preflight.headers.get("access-control-allow-headers")).toContain("apikey");
  });
});

describe("sign-up", () => {
  it("with confirmation: no session, e-mail link → web app → deep link code → PKCE exchange", async () => {
    const { supabase, storage } = t.client();
    const email = "new.user@example.com";
    const { data, error } = await supabase.auth.signUp({ email, password: "secret-pass", options: { emailRedirectTo: callback } });
    expect(error).toBeNull();
    expect(data.session).toBeNull();
    expect(data.user?.email).toBe(email);
    expect(storage.has("sb-127-auth-token-code-verifier")).toBe(true);

    const early = await t.client().supabase.auth.signInWithPassword({ email, password: "secret-pass" });
    expect(early.error?.code).toBe("email_not_confirmed");

    const mail = (await t.control("GET", `/mailbox/latest?to=${encodeURIComponent(email)}`)).body;
    expect(mail.link.startsWith(`${t.stack.urls.auth}/auth/v1/verify?`)).toBe(true);
    expect(t.lines.some((line) => line.includes(mail.link))).toBe(true);
    const deepLink = await deepLinkAfter(mail.link);
    const code = deepLink.searchParams.get("code")!;
    expect(code).toBeTruthy();

    const exchanged = await supabase.auth.exchangeCodeForSession(code);
    expect(exchanged.error).toBeNull();
    expect(exchanged.data.user?.email).toBe(email);
    expect(exchanged.data.user?.email_confirmed_at).toBeTruthy();
    expect(storage.has("sb-127-auth-token-code-verifier")).toBe(false);

    // The link and the code are single-use.
    const again = new URL(await location(mail.link));
    expect(again.searchParams.get("error_description")).toBe("Email link is invalid or has expired");
    const reused = await t.client().supabase.auth.exchangeCodeForSession(code);
    expect(reused.error).not.toBeNull();
  });

  it("without confirmation: a session at once; a second sign-up is refused", async () => {
    await t.control("PATCH", "/options", { signupRequiresConfirmation: false });
    const { supabase } = t.client();
    const { data, error } = await supabase.auth.signUp({ email: "quick@example.com", password: "secret-pass", options: { emailRedirectTo: callback } });
    expect(error).toBeNull();
    expect(data.session?.access_token).toBeTruthy();
    expect(data.user?.email).toBe("quick@example.com");
    expect((await t.control("GET", "/mailbox")).body).toEqual([]);
    const twice = await t.client().supabase.auth.signUp({ email: "quick@example.com", password: "secret-pass" });
    expect(twice.error?.code).toBe("user_already_exists");
    const weak = await t.client().supabase.auth.signUp({ email: "weak@example.com", password: "123" });
    expect(weak.error?.status).toBe(422);
  });
});

describe("Google sign-in (authorize, then PKCE code exchange)", () => {
  it("redirects to redirect_to with a code that the stored verifier exchanges once", async () => {
    const { supabase, storage } = t.client();
    const { data, error } = await supabase.auth.signInWithOAuth({ provider: "google", options: { redirectTo: callback, skipBrowserRedirect: true } });
    expect(error).toBeNull();
    const url = new URL(data.url!);
    expect(url.origin + url.pathname).toBe(`${t.stack.urls.auth}/auth/v1/authorize`);
    expect(url.searchParams.get("code_challenge_method")).toBe("s256");
    const verifier = JSON.parse(storage.get("sb-127-auth-token-code-verifier")!) as string;
    expect(url.searchParams.get("code_challenge")).toBe(createHash("sha256").update(verifier).digest("base64url"));

    // The browser needs no apikey for /authorize.
    const code = (await deepLinkAfter(data.url!)).searchParams.get("code")!;

    const wrongVerifier = await t.fetch(`${t.stack.urls.auth}/auth/v1/token?grant_type=pkce`, {
      method: "POST",
      headers: { apikey: TEST_KEY, "content-type": "application/json", "x-supabase-api-version": "2024-01-01" },
      body: JSON.stringify({ auth_code: code, code_verifier: "x".repeat(43) }),
    });
    expect(wrongVerifier.status).toBe(400);
    expect(await wrongVerifier.json()).toMatchObject({ code: "bad_code_verifier" });

    const exchanged = await supabase.auth.exchangeCodeForSession(code);
    expect(exchanged.error).toBeNull();
    expect(exchanged.data.user?.email).toBe(DEMO.email);
    expect(exchanged.data.user?.app_metadata.providers).toContain("google");

    const reused = await t.fetch(`${t.stack.urls.auth}/auth/v1/token?grant_type=pkce`, {
      method: "POST",
      headers: { apikey: TEST_KEY, "content-type": "application/json" },
      body: JSON.stringify({ auth_code: code, code_verifier: verifier }),
    });
    expect(reused.status).toBe(404);
    expect(await reused.json()).toMatchObject({ error_code: "flow_state_not_found" });
  });

  it("redirects with error_description when a test asks for a failure", async () => {
    await t.control("PATCH", "/options", { nextGoogleError: "Googleでのログインがキャンセルされました" });
    const { supabase } = t.client();
    const { data } = await supabase.auth.signInWithOAuth({ provider: "google", options: { redirectTo: callback, skipBrowserRedirect: true } });
    const deepLink = await deepLinkAfter(data.url!);
    expect(deepLink.searchParams.get("error_description")).toBe("Googleでのログインがキャンセルされました");
    expect(deepLink.searchParams.has("code")).toBe(false);
    // Once only.
    expect((await deepLinkAfter(data.url!)).searchParams.has("code")).toBe(true);
  });
});

describe("sessions", () => {
  it("refreshes automatically before a short-lived access token expires, rotating the refresh token", async () => {
    await t.control("PATCH", "/options", { accessTokenExpirySeconds: 2, refreshTokenReuseIntervalSeconds: 0 });
    const { supabase } = t.client();
    const first = (await supabase.auth.signInWithPassword(DEMO)).data.session!;
    expect(first.expires_in).toBe(2);
    await new Promise((resolve) => setTimeout(resolve, 1100));
    const refreshed = until<string>(
      (resolve) => {
        supabase.auth.onAuthStateChange((event, session) => {
          if (event === "TOKEN_REFRESHED" && session) resolve(session.refresh_token);
        });
      },
      15_000,
      "TOKEN_REFRESHED",
    );
    await supabase.auth.startAutoRefresh();
    const newRefresh = await refreshed;
    await supabase.auth.stopAutoRefresh();
    const current = (await supabase.auth.getSession()).data.session!;
    expect(newRefresh).not.toBe(first.refresh_token);
    expect(current.access_token).not.toBe(first.access_token);
    expect(current.expires_at!).toBeGreaterThan(first.expires_at!);

    // Past the first token's expiry it is refused, while the client goes on working.
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, first.expires_at! * 1000 - Date.now() + 200)));
    const stale = await t.fetch(`${t.stack.urls.auth}/auth/v1/user`, { headers: { apikey: TEST_KEY, authorization: `Bearer ${first.access_token}` } });
    expect(stale.status).toBe(403);
    expect(await stale.json()).toMatchObject({ error_code: "bad_jwt" });
    expect((await supabase.auth.getUser()).data.user?.email).toBe(DEMO.email);

    const refreshes = (await t.control("GET", "/requests?service=auth&path=/auth/v1/token")).body.filter(
      (e: { query: { grant_type: string } }) => e.query.grant_type === "refresh_token",
    );
    expect(refreshes.length).toBeGreaterThanOrEqual(1);
    expect(refreshes[0].json).toEqual({ refresh_token: first.refresh_token });

    // The rotated-out token is dead (reuse window 0), which ends the session.
    const reuse = await t.fetch(`${t.stack.urls.auth}/auth/v1/token?grant_type=refresh_token`, {
      method: "POST",
      headers: { apikey: TEST_KEY, "content-type": "application/json", "x-supabase-api-version": "2024-01-01" },
      body: JSON.stringify({ refresh_token: first.refresh_token }),
    });
    expect(reuse.status).toBe(400);
    expect(await reuse.json()).toMatchObject({ code: "refresh_token_already_used" });
  });

  it("global sign-out ends every session of the user", async () => {
    const a = t.client();
    const b = t.client();
    await a.supabase.auth.signInWithPassword(DEMO);
    const bSession = (await b.supabase.auth.signInWithPassword(DEMO)).data.session!;
    expect((await a.supabase.auth.signOut({ scope: "global" })).error).toBeNull();
    expect(a.storage.has("sb-127-auth-token")).toBe(false);
    const logout = (await t.control("GET", "/requests?service=auth&path=/auth/v1/logout")).body;
    expect(logout.at(-1)).toMatchObject({ query: { scope: "global" }, status: 204 });

    const user = await b.supabase.auth.getUser();
    expect(user.error).not.toBeNull();
    const refresh = await b.supabase.auth.refreshSession({ refresh_token: bSession.refresh_token });
    expect(refresh.error?.code).toBe("refresh_token_not_found");
  });
});
