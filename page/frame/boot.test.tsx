import { act, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RendererConfig } from "../config/renderer-config";

const auth = { settle: (_isSignedIn: boolean): void => undefined };

vi.mock("../auth/LoginScreen", () => ({ LoginScreen: () => <p>login screen</p> }));
vi.mock("../updates/UpdatePrompt", () => ({ UpdatePrompt: () => <aside>update prompt</aside> }));

const FAILURE_TEXT = "設定を読み込めませんでした。SUPABASE_URL と SUPABASE_PUBLISHABLE_KEY を設定して再起動してください。";

const validConfig: RendererConfig = {
  backendApiUrl: "https://api.example.test",
  webAppUrl: "https://example.test",
  supabaseUrl: "https://auth.example.test",
  supabasePublishableKey: "sb_publishable_0123456789012345678901234567890",
};

function installBridge(getConfig: () => Promise<RendererConfig>) {
  window.neloChat = { getConfig: vi.fn(getConfig), openAuthUrl: vi.fn(), onAuthCallback: vi.fn(() => () => {}) };
}

// An auth provider whose state the test moves: unsettled first, then signed out
// or in. Re-mocked per test so that it shares the fresh auth store module.
function mockAuthProvider() {
  vi.doMock("../auth/AuthProvider", async () => {
    const { useAuthStore } = await import("../auth/auth-store");
    const { authState, showAuthState } = await import("../testing/auth-state");
    showAuthState(authState(false, false), useAuthStore);
    auth.settle = (isSignedIn) => showAuthState(authState(true, isSignedIn), useAuthStore);
    return { AuthProvider: ({ children }: { children: ReactNode }) => children };
  });
}

let root: Root | null = null;
const hostCall = vi.fn();

async function startPage() {
  const { boot } = await import("./boot");
  root = await act(() => boot());
}

beforeEach(() => {
  vi.resetModules();
  mockAuthProvider();
  document.body.innerHTML = '<div id="root"></div>';
  document.addEventListener("velka:call", hostCall);
});

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  delete window.neloChat;
  document.removeEventListener("velka:call", hostCall);
  vi.restoreAllMocks();
  hostCall.mockReset();
});

describe("boot", () => {
  it("does nothing without a root element", async () => {
    document.body.innerHTML = "";
    installBridge(async () => validConfig);
    await startPage();
    expect(root).toBeNull();
    expect(window.neloChat?.getConfig).not.toHaveBeenCalled();
  });

  const hostGone = new Error("host gone");
  it.each<[string, (() => Promise<RendererConfig>) | null, unknown[][]]>([
    ["the bridge is missing", null, []],
    ["getConfig fails", () => Promise.reject(hostGone), [["[boot] getConfig failed", hostGone]]],
    ["supabaseUrl is empty", async () => ({ ...validConfig, supabaseUrl: "" }), []],
    ["the publishable key is empty", async () => ({ ...validConfig, supabasePublishableKey: "" }), []],
  ])("shows only the failure screen and makes no request when %s", async (_case, getConfig, expectedLog) => {
    if (getConfig) installBridge(getConfig);
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    const xhrSpy = vi.spyOn(XMLHttpRequest.prototype, "open");
    const errorLog = vi.spyOn(console, "error").mockImplementation(() => {});

    await startPage();

    expect(document.getElementById("root")).toHaveTextContent(FAILURE_TEXT, { normalizeWhitespace: false });
    expect(screen.queryByText("update prompt")).toBeNull();
    expect(fetchSpy).not.toHaveBeenCalled();
    expect(xhrSpy).not.toHaveBeenCalled();
    expect(hostCall).not.toHaveBeenCalled();
    const { getRendererConfig } = await import("../config/config-holder");
    expect(() => getRendererConfig()).toThrow("RendererConfig is not initialized yet.");
    expect(errorLog.mock.calls).toEqual(expectedLog);
  });

  it("stores the configuration and routes by the auth state, keeping the chosen screen across sign-out", async () => {
    installBridge(async () => validConfig);
    await startPage();
    const { getRendererConfig } = await import("../config/config-holder");
    expect(getRendererConfig()).toEqual(validConfig);

    expect(screen.getByText("読み込み中…")).toBeInTheDocument();
    expect(screen.getByText("update prompt")).toBeInTheDocument();

    act(() => auth.settle(false));
    expect(screen.getByText("login screen")).toBeInTheDocument();
    expect(screen.queryByText("読み込み中…")).toBeNull();
    expect(screen.getByText("update prompt")).toBeInTheDocument();

    act(() => auth.settle(true));
    expect(screen.queryByText("login screen")).toBeNull();
    expect(screen.getByRole("tab", { name: "Home" })).toHaveAttribute("aria-selected", "true");
    expect(screen.getByText("update prompt")).toBeInTheDocument();

    await userEvent.click(screen.getByRole("tab", { name: "Settings" }));
    act(() => auth.settle(false));
    expect(screen.getByText("login screen")).toBeInTheDocument();
    act(() => auth.settle(true));
    expect(screen.getByRole("tab", { name: "Settings" })).toHaveAttribute("aria-selected", "true");
  });
});
