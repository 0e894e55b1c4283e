import { describe, expect, it } from "vitest";
import { checkAuthUrl, isAuthCallbackUrl, UNTRUSTED_AUTH_URL } from "./auth-url";

describe("isAuthCallbackUrl", () => {
  it.each([
    ["nelochat://auth/callback", true],
    ["nelochat://auth/callback?code=abc#frag", true],
    ["NELOCHAT://auth/callback?code=abc", true],
    ["nelochat://auth/callback/", false],
    ["nelochat://auth/other", false],
    ["nelochat://other/callback", false],
    ["https://auth/callback", false],
    ["not a url", false],
    ["", false],
  ])("%s → %s", (text, expected) => {
    expect(isAuthCallbackUrl(text)).toBe(expected);
  });
});

describe("checkAuthUrl", () => {
  const supabase = "https://auth.example.test";

  it("accepts the authorize path on the auth origin, whatever the query", () => {
    expect(checkAuthUrl("https://auth.example.test/auth/v1/authorize?provider=google&x=1", supabase)).toBe(
      "https://auth.example.test/auth/v1/authorize?provider=google&x=1",
    );
    expect(checkAuthUrl("https://AUTH.example.test:443/auth/v1/authorize", supabase)).toBe("https://auth.example.test/auth/v1/authorize");
  });

  it.each([
    "https://evil.example.test/auth/v1/authorize",
    "http://auth.example.test/auth/v1/authorize",
    "https://auth.example.test:8443/auth/v1/authorize",
    "https://auth.example.test/auth/v1/authorize/",
    "https://auth.example.test/auth/v1/token",
  ])("refuses %s", (url) => {
    expect(() => checkAuthUrl(url, supabase)).toThrow(UNTRUSTED_AUTH_URL);
  });

  it("rejects text that is not an absolute URL with the parser's error", () => {
    expect(() => checkAuthUrl("/auth/v1/authorize", supabase)).toThrow(TypeError);
  });
});
