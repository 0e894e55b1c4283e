import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installHostRelay, type HostHandler } from "../testing/host-relay";
import { installBridges } from "./host-client";

const config = {
  backendApiUrl: "https://127.0.0.1:8787",
  webAppUrl: "http://localhost:5174",
  supabaseUrl: "https://127.0.0.1:54321",
  supabasePublishableKey: "key",
};

let calls: Parameters<HostHandler>[0][];
let removeRelay = () => {};

beforeEach(() => {
  calls = [];
  removeRelay = installHostRelay((call) => {
    calls.push(call);
    return call.cmd === "capture_frames" ? [] : null;
  });
  installBridges(config);
});

afterEach(() => {
  removeRelay();
  delete window.neloChat;
  delete window.neloChatAuthStorage;
  delete window.neloChatCapture;
  delete window.neloChatWindow;
});

// The names and arguments the host's dispatcher expects of each bridge call.
describe("installed bridges", () => {
  it.each<[string, () => Promise<unknown>, { cmd: string; args: Record<string, unknown> }]>([
    ["auth storage read", () => window.neloChatAuthStorage!.getItem("k"), { cmd: "auth_storage_get", args: { key: "k" } }],
    ["auth storage write", () => window.neloChatAuthStorage!.setItem("k", "v"), { cmd: "auth_storage_set", args: { key: "k", value: "v" } }],
    ["auth storage removal", () => window.neloChatAuthStorage!.removeItem("k"), { cmd: "auth_storage_remove", args: { key: "k" } }],
    ["capture, the host deciding whether to ask", () => window.neloChatCapture!.frames(), { cmd: "capture_frames", args: {} }],
    ["capture that must not ask", () => window.neloChatCapture!.frames({ mayAsk: false }), { cmd: "capture_frames", args: { mayAsk: false } }],
    ["wipe mode", () => window.neloChatWindow!.setWipeMode(true), { cmd: "set_wipe_mode", args: { enabled: true } }],
    ["the wipe menu's lowering", () => window.neloChatWindow!.setWipeMenuMode(false), { cmd: "set_wipe_menu_mode", args: { enabled: false } }],
    ["quit", () => window.neloChatWindow!.quit(), { cmd: "quit_app", args: {} }],
    [
      "the sign-in page",
      () => window.neloChat!.openAuthUrl("https://127.0.0.1:54321/auth/v1/authorize?provider=google"),
      { cmd: "shell:opener.open_url", args: { url: "https://127.0.0.1:54321/auth/v1/authorize?provider=google" } },
    ],
  ])("%s", async (_name, call, expected) => {
    await call();
    expect(calls).toEqual([expected]);
  });

  it("refuses to open a URL outside the auth service, without asking the host", async () => {
    await expect(window.neloChat!.openAuthUrl("https://elsewhere.example/")).rejects.toThrow();
    expect(calls).toEqual([]);
  });

  it("subscribes to deep links for the sign-in callbacks", async () => {
    const stop = window.neloChat!.onAuthCallback(() => {});
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    expect(calls[0]).toEqual({ cmd: "shell:event.listen", args: { event: "deep-link://new-url", target: "any" } });
    stop();
  });
});
