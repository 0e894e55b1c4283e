import { beforeEach, describe, expect, it } from "vitest";
import { setRendererConfig } from "../config/config-holder";
import { backendSocketUrl, backendUrl } from "./backend-url";

function useBackend(backendApiUrl: string): void {
  setRendererConfig({ backendApiUrl, webAppUrl: "", supabaseUrl: "https://auth.example", supabasePublishableKey: "key" });
}

describe("backend URLs", () => {
  beforeEach(() => useBackend("https://api.example.com"));

  it("replaces a path prefix of the base URL", () => {
    useBackend("https://api.example.com:8443/v2/base/?x=1");
    expect(backendUrl("/api/settings").href).toBe("https://api.example.com:8443/api/settings");
  });

  it.each([
    ["https://api.example.com/prefix", "wss://api.example.com/api/transcribe/stream"],
    ["http://127.0.0.1:8787", "ws://127.0.0.1:8787/api/transcribe/stream"],
  ])("maps %s to the matching WebSocket scheme", (base, expected) => {
    useBackend(base);
    const url = backendSocketUrl("/api/transcribe/stream", "t");
    expect(`${url.origin}${url.pathname}`).toBe(expected);
  });

  it("carries the token as the query parameter, encoded", () => {
    const url = backendSocketUrl("/api/transcribe/stream", "a.b+c/d=&e");
    expect(url.searchParams.get("token")).toBe("a.b+c/d=&e");
    expect([...url.searchParams.keys()]).toEqual(["token"]);
  });
});
