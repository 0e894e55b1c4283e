import { createClient } from "@supabase/supabase-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { sessionStorageKey } from "./auth-storage";
import { fakeAuthService } from "../testing/fake-auth-service";

const config = {
  supabaseUrl: "https://auth.example.test",
  supabasePublishableKey: "sb_publishable_0123456789012345678901234567890",
};

// A fresh module per test: the client is a page-life singleton.
const loadModule = () => import("./auth-client");

beforeEach(() => {
  vi.resetModules();
  localStorage.clear();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("auth client", () => {
  it("fails before creation, then always yields the first client", async () => {
    const { createAuthClient, getAuthClient } = await loadModule();
    expect(() => getAuthClient()).toThrow("Supabase client is not initialized.");
    const first = createAuthClient(config);
    expect(createAuthClient({ ...config, supabaseUrl: "https://other.example.test" })).toBe(first);
    expect(getAuthClient()).toBe(first);
    void first.auth.stopAutoRefresh();
  });

  it("keeps the session in the web view's storage when the page runs outside the host", async () => {
    const service = fakeAuthService();
    vi.stubGlobal("fetch", service.fetch);
    const { createAuthClient } = await loadModule();
    const client = createAuthClient(config);
    await client.auth.signInWithPassword({ email: "demo@example.test", password: "velka-demo" });
    expect(Object.keys(localStorage)).toEqual(["sb-auth-auth-token"]);
    void client.auth.stopAutoRefresh();
  });

  it.each([
    ["https://abcdefghij.supabase.co", "sb-abcdefghij-auth-token"],
    ["https://127.0.0.1:54321", "sb-127-auth-token"],
    ["https://auth.example.test/base", "sb-auth-auth-token"],
  ])("uses the client's own session key for %s", (url, key) => {
    const plain = createClient(url, config.supabasePublishableKey, { auth: { autoRefreshToken: false } });
    expect(sessionStorageKey(url)).toBe(key);
    expect((plain as unknown as { storageKey: string }).storageKey).toBe(key);
  });
});
