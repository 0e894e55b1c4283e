import { describe, expect, it } from "vitest";
import { deriveWebAppUrl } from "./renderer-config";

describe("deriveWebAppUrl", () => {
  it.each([
    ["https://api.example.com:8443/v1/respond?x=1#top", "https://example.com"],
    ["http://api.example.com", "http://example.com"],
    ["https://API.Example.com/", "https://example.com"],
    ["https://api.api.example.com", "https://api.example.com"],
    ["https://chat.api.example.com:8443/path?q=1", "https://chat.api.example.com"],
    ["https://apiexample.com:444/x?y=2", "https://apiexample.com"],
    ["https://myapi.example.com/api./", "https://myapi.example.com"],
    ["http://127.0.0.1:8787/api", "http://localhost:5174"],
    ["https://127.0.0.1", "http://localhost:5174"],
    ["https://localhost:3000/x?y=1", "http://localhost:5174"],
    ["http://localhost", "http://localhost:5174"],
  ])("%s → %s", (backendApiUrl, expected) => {
    expect(deriveWebAppUrl(backendApiUrl)).toBe(expected);
  });

  it("rejects a backend URL that does not parse", () => {
    expect(() => deriveWebAppUrl("api.example.com")).toThrow();
  });
});
