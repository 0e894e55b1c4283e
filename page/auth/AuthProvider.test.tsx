import { act, cleanup, render, renderHook, waitFor } from "@testing-library/react";
import { useEffect } from "react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { onAuthCallback } from "../bridge/deep-links";
import { setRendererConfig } from "../config/config-holder";
import { MISSING_CODE } from "./auth-callback";
import { createAuthClient, getAuthClient } from "./auth-client";
import { useAuth, type AuthContextValue } from "./auth-context";
import { useAuthStore } from "./auth-store";
import { AuthProvider } from "./AuthProvider";
import { fakeAuthService, fakeHostStore, sessionFor } from "../testing/fake-auth-service";
import { LOGIN_FAILED } from "./failure-text";

const config = {
  backendApiUrl: "https://api.example.test",
  webAppUrl: "https://example.test",
  supabaseUrl: "https://auth.example.test",
  supabasePublishableKey: "sb_publishable_0123456789012345678901234567890",
};
const SESSION_KEY = "sb-auth-auth-token";
const VERIFIER_KEY = "sb-auth-auth-token-code-verifier";
const CALLBACK_TARGET = "https://example.test/desktop-auth/callback";

let service: ReturnType<typeof fakeAuthService>;
let store: ReturnType<typeof fakeHostStore>;
let deliverDeepLink: (urls: string[]) => void;
let auth: AuthContextValue;

function Probe() {
  const value = useAuth();
  useEffect(() => {
    auth = value;
  });
  return null;
}

async function mountSignedOut() {
  render(
    <AuthProvider>
      <Probe />
    </AuthProvider>,
  );
  await waitFor(() => expect(auth.isLoaded).toBe(true));
}

async function deliver(...urls: string[]) {
  await act(async () => {
    deliverDeepLink(urls);
    await new Promise((resolve) => setTimeout(resolve, 20));
  });
}

beforeAll(() => {
  vi.stubGlobal("fetch", (input: RequestInfo | URL, init?: RequestInit) => service.fetch(input, init));
  setRendererConfig(config);
  createAuthClient(config);
});

afterAll(() => {
  void getAuthClient().auth.stopAutoRefresh();
  vi.unstubAllGlobals();
});

beforeEach(() => {
  service = fakeAuthService();
  store = fakeHostStore();
  window.neloChatAuthStorage = store.bridge;
  window.neloChat = {
    getConfig: async () => config,
    openAuthUrl: vi.fn(async () => {}),
    // The bridge's own filter, fed by a fake deep-link event source.
    onAuthCallback: (callback) =>
      onAuthCallback(callback, async (handler) => {
        deliverDeepLink = handler;
        return () => {};
      }),
  };
});

afterEach(() => {
  cleanup();
  delete window.neloChat;
  delete window.neloChatAuthStorage;
  vi.restoreAllMocks();
});

describe("start of AuthProvider", () => {
  it("restores a stored session", async () => {
    store.entries.set(SESSION_KEY, JSON.stringify(sessionFor("back@example.test")));
    await mountSignedOut();
    expect(auth.isSignedIn).toBe(true);
    expect(auth.user?.email).toBe("back@example.test");
  });

  it("starts signed out with an empty store", async () => {
    await mountSignedOut();
    expect(auth).toMatchObject({ isSignedIn: false, user: null, callbackError: null });
  });

  it("logs an unreadable store and starts signed out", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    // Once: the client's own start-up read would otherwise fail unhandled inside the library.
    store.bridge.getItem = vi.fn(store.bridge.getItem).mockRejectedValueOnce("command auth_storage_get not found");
    await mountSignedOut();
    await waitFor(() => expect(log).toHaveBeenCalledWith("[auth] session restore failed", expect.anything()));
    expect(auth.isSignedIn).toBe(false);
  });

  it("keeps its operations for its whole life", async () => {
    await mountSignedOut();
    const first = auth;
    await act(() => auth.signInWithEmail("demo@example.test", "velka-demo"));
    await waitFor(() => expect(auth.isSignedIn).toBe(true));
    for (const name of ["getToken", "signInWithEmail", "signUpWithEmail", "signInWithGoogle", "signOut"] as const) {
      expect(auth[name]).toBe(first[name]);
      // Code outside React reads the same operations from the store.
      expect(useAuthStore.getState()[name]).toBe(first[name]);
    }
  });

  it("stops following the client once taken down", async () => {
    store.entries.set(SESSION_KEY, JSON.stringify(sessionFor("back@example.test")));
    const { unmount } = render(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    );
    await waitFor(() => expect(auth.isSignedIn).toBe(true));
    unmount();
    expect(useAuthStore.getState()).toMatchObject({ isStarted: false, isLoaded: false, isSignedIn: false, user: null });

    await deliver("nelochat://auth/callback?code=late");
    await getAuthClient().auth.signInWithPassword({ email: "demo@example.test", password: "velka-demo" });
    expect(service.requests.map((request) => request.route)).toEqual(["/token?grant_type=password"]);
    expect(useAuthStore.getState()).toMatchObject({ isSignedIn: false, callbackError: null });
  });

  it("refuses useAuth outside the provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useAuth())).toThrow("useAuth must be used inside AuthProvider.");
  });
});

describe("deep-link callback", () => {
  it.each([
    ["an error description", "nelochat://auth/callback?error_description=Access%20denied&code=x", "Access denied"],
    ["an empty error description", "nelochat://auth/callback?error_description=", LOGIN_FAILED],
    ["no code", "nelochat://auth/callback", MISSING_CODE],
    ["an empty code", "nelochat://auth/callback?code=", MISSING_CODE],
  ])("with %s shows the failure and asks the service nothing", async (_case, url, shown) => {
    await mountSignedOut();
    await deliver(url);
    expect(auth.callbackError).toBe(shown);
    expect(service.requests).toEqual([]);
  });

  it("shows the service's text when it rejects the code, and drops the verifier", async () => {
    store.entries.set(VERIFIER_KEY, JSON.stringify("stored-verifier"));
    service.reply("/token?grant_type=pkce", 400, { code: "flow_state_not_found", msg: "invalid flow state" });
    await mountSignedOut();
    await deliver("nelochat://auth/callback?code=stale");
    expect(auth.callbackError).toBe("invalid flow state");
    expect(auth.isSignedIn).toBe(false);
    expect(store.entries.has(VERIFIER_KEY)).toBe(false);
  });

  it("exchanges the code with the stored verifier, signs in and clears an earlier failure", async () => {
    store.entries.set(VERIFIER_KEY, JSON.stringify("stored-verifier"));
    await mountSignedOut();
    await deliver("nelochat://auth/callback");
    expect(auth.callbackError).toBe(MISSING_CODE);

    await deliver("nelochat://auth/callback?code=fresh");
    expect(service.requests).toEqual([
      expect.objectContaining({ route: "/token?grant_type=pkce", body: { auth_code: "fresh", code_verifier: "stored-verifier" } }),
    ]);
    await waitFor(() => expect(auth.isSignedIn).toBe(true));
    expect(auth.callbackError).toBeNull();
    expect(auth.user?.email).toBe("google@example.test");
    expect([...store.entries.keys()]).toEqual([SESSION_KEY]);
  });

  it("ignores other hosts and paths of the scheme", async () => {
    store.entries.set(VERIFIER_KEY, JSON.stringify("stored-verifier"));
    await mountSignedOut();
    await deliver("nelochat://other/callback?code=x", "nelochat://auth/elsewhere?code=x", "nelochat://auth/callback/more?code=x");
    expect(service.requests).toEqual([]);
    expect(auth).toMatchObject({ isSignedIn: false, callbackError: null });
  });
});

async function sha256Base64Url(text: string): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text)));
  return btoa(String.fromCharCode(...digest))
    .replace(/\+/g, "-")
    .replace(/\//g, "_")
    .replace(/=+$/, "");
}

describe("operations", () => {
  it("Google: opens the authorize URL with a stored verifier that the callback then exchanges", async () => {
    await mountSignedOut();
    await deliver("nelochat://auth/callback");
    await act(() => auth.signInWithGoogle());
    expect(auth.callbackError).toBeNull();

    const opened = new URL(vi.mocked(window.neloChat!.openAuthUrl).mock.calls[0][0]);
    expect(opened.origin + opened.pathname).toBe("https://auth.example.test/auth/v1/authorize");
    expect(opened.searchParams.get("provider")).toBe("google");
    expect(opened.searchParams.get("redirect_to")).toBe(CALLBACK_TARGET);
    expect(opened.searchParams.get("code_challenge_method")).toBe("s256");
    // Only the two known keys ever reach the host's store.
    expect([...store.entries.keys()]).toEqual([VERIFIER_KEY]);
    const verifier = JSON.parse(store.entries.get(VERIFIER_KEY)!) as string;
    expect(opened.searchParams.get("code_challenge")).toBe(await sha256Base64Url(verifier));

    await deliver("nelochat://auth/callback?code=from-google");
    expect(service.requests.at(-1)?.body).toEqual({ auth_code: "from-google", code_verifier: verifier });
    await waitFor(() => expect(auth.isSignedIn).toBe(true));
  });

  it("Google: reports the bridge's refusal", async () => {
    await mountSignedOut();
    vi.mocked(window.neloChat!.openAuthUrl).mockRejectedValue(new Error("Refusing to open an untrusted authentication URL."));
    await expect(auth.signInWithGoogle()).rejects.toThrow("Refusing to open an untrusted authentication URL.");
  });

  it("e-mail sign-in: signs in, or fails with the service's text", async () => {
    await mountSignedOut();
    service.reply("/token?grant_type=password", 400, { code: "invalid_credentials", msg: "Invalid login credentials" });
    await expect(auth.signInWithEmail("demo@example.test", "wrong!")).rejects.toThrow("Invalid login credentials");
    expect(await auth.getToken()).toBeNull();

    service.reply("/token?grant_type=password", 200, sessionFor("demo@example.test"));
    await act(() => auth.signInWithEmail("demo@example.test", "velka-demo"));
    await waitFor(() => expect(auth.user?.email).toBe("demo@example.test"));
    expect(service.requests.at(-1)?.body).toMatchObject({ email: "demo@example.test", password: "velka-demo" });
    const stored = JSON.parse(store.entries.get(SESSION_KEY)!) as { access_token: string };
    expect(await auth.getToken()).toBe(stored.access_token);
  });

  it.each([
    ["asks for confirmation when no session came back", { user: sessionFor("new@example.test").user }, true],
    ["signs in at once when a session came back", sessionFor("new@example.test"), false],
  ])("sign-up %s", async (_case, reply, needsEmailConfirmation) => {
    service.reply("/signup", 200, reply);
    await mountSignedOut();
    let result: { needsEmailConfirmation: boolean } | undefined;
    await act(async () => {
      result = await auth.signUpWithEmail("new@example.test", "secret6");
    });
    expect(result).toEqual({ needsEmailConfirmation });
    const [request] = service.requests;
    expect(request.query.get("redirect_to")).toBe(CALLBACK_TARGET);
    expect(request.body).toMatchObject({ email: "new@example.test", password: "secret6", code_challenge_method: "s256" });
    expect(auth.isSignedIn).toBe(!needsEmailConfirmation);
  });

  it.each([
    ["the service ends the session", 204, undefined],
    ["the service call fails", 500, { msg: "logout exploded" }],
  ])("sign-out removes session and verifier when %s", async (_case, status, body) => {
    store.entries.set(SESSION_KEY, JSON.stringify(sessionFor("back@example.test")));
    store.entries.set(VERIFIER_KEY, JSON.stringify("pending"));
    service.reply("/logout", status, body);
    await mountSignedOut();

    let failure: unknown;
    await act(() => auth.signOut().catch((error: unknown) => void (failure = error)));
    expect(failure).toEqual(body && expect.objectContaining({ message: body.msg }));

    expect(service.requests[0]).toMatchObject({ route: "/logout" });
    expect(service.requests[0].query.get("scope")).toBe("global");
    expect(store.entries.size).toBe(0);
    await waitFor(() => expect(auth.isSignedIn).toBe(false));
  });
});
