import type { User } from "@supabase/supabase-js";
import { act, cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendSettings } from "../api";
import { voiceInput } from "../conversation/conversation";
import { useConversationStore } from "../conversation/conversation-store";
import { TICK_INTERVAL_MS } from "../proactive/proactive-scheduler";
import { useSettingsStore } from "../settings/settings-store";
import { authState, showAuthState } from "../testing/auth-state";
import type { VoiceCallbacks } from "../voice/engine";
import { useWipeState } from "../wipe/wipe-state";
import { MainFrame } from "./MainFrame";
import { useViewStore } from "./view-store";

// The frame's outside world: the backend, the microphone, the avatar's
// renderer, and a settings screen the tests can make fail.
const backend = vi.hoisted(() => ({ fetchSettings: vi.fn(), respondProactive: vi.fn(), transcribe: vi.fn() }));
vi.mock("../api", async (original) => ({ ...(await original<typeof import("../api")>()), ...backend }));
const microphone = vi.hoisted(() => ({ startVoiceCapture: vi.fn() }));
vi.mock("../voice/start-voice-capture", () => microphone);
vi.mock("../avatar/AvatarView", () => ({ AvatarView: () => <div role="img" aria-label="avatar" /> }));
const settingsFailure = vi.hoisted(() => ({ thrown: undefined as unknown }));
vi.mock("../settings/SettingsScreen", () => ({
  SettingsScreen: () => {
    // eslint-disable-next-line @typescript-eslint/only-throw-error -- a thrown non-error is one of the cases
    if (settingsFailure.thrown !== undefined) throw settingsFailure.thrown;
    return <p>settings screen</p>;
  },
}));

const PANEL_HEADING = "画面の描画でエラーが起きました";
const WELCOME = "Velka Chatへようこそ";
const initialSettings = useSettingsStore.getState();

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

function signIn(createdAt = "2020-01-01T00:00:00Z") {
  showAuthState({
    ...authState(true, true),
    user: { email: "demo@velka.local", created_at: createdAt } as User,
    getToken: async () => "token",
  });
}

// Microphone starts, each with the callbacks it was given and its stop.
let captures: { callbacks: VoiceCallbacks; stop: ReturnType<typeof vi.fn> }[];

beforeEach(() => {
  useViewStore.setState({ current: "home" });
  useWipeState.setState({ isWipe: false });
  useSettingsStore.setState({ ...initialSettings, micEnabled: false, welcomeSeen: true }, true);
  useConversationStore.setState({ messages: [], sendStatus: "idle" });
  settingsFailure.thrown = undefined;
  signIn();
  backend.fetchSettings.mockReset().mockReturnValue(new Promise(() => {}));
  backend.respondProactive.mockReset().mockResolvedValue({ didRespond: false });
  backend.transcribe.mockReset();
  captures = [];
  microphone.startVoiceCapture.mockReset().mockImplementation(async (callbacks: VoiceCallbacks) => {
    const stop = vi.fn();
    captures.push({ callbacks, stop });
    return stop;
  });
});

afterEach(() => {
  cleanup();
  voiceInput.setVoiceInputEnabled(false);
  delete window.neloChatCapture;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const silenceErrors = () => vi.spyOn(console, "error").mockImplementation(() => {});

describe("MainFrame header", () => {
  it("shows the wordmark and, in order, mute, wipe and the two screen tabs", () => {
    render(<MainFrame />);
    const header = screen.getByRole("banner");
    expect(within(header).getByText("Velka Chat")).toHaveClass("wordmark");
    const controls = [...header.querySelectorAll("button")].map((b) => b.getAttribute("aria-label") ?? b.textContent);
    expect(controls).toEqual(["ミュート", "ワイプモード", "Home", "Settings"]);
  });

  it("switches screens with tabs that carry label, tooltip and selected state", async () => {
    render(<MainFrame />);
    const tabs = within(screen.getByRole("tablist", { name: "screens" }));
    const home = tabs.getByRole("tab", { name: "Home" });
    const settings = tabs.getByRole("tab", { name: "Settings" });
    expect(home).toHaveAttribute("title", "Home");
    expect(settings).toHaveAttribute("title", "Settings");
    expect(home).toHaveAttribute("aria-selected", "true");
    expect(settings).toHaveAttribute("aria-selected", "false");
    expect(screen.getByRole("textbox")).toBeInTheDocument();

    await userEvent.click(settings);
    expect(settings).toHaveAttribute("aria-selected", "true");
    expect(home).toHaveAttribute("aria-selected", "false");
    expect(screen.getByText("settings screen")).toBeInTheDocument();
    expect(screen.queryByRole("textbox")).toBeNull();
  });
});

describe("signed-in services", () => {
  const backendSettings: BackendSettings = { proactiveEnabled: false, characterType: "mao" };

  it("take the user's settings from the backend once while the frame is up", async () => {
    const answer = deferred<BackendSettings>();
    backend.fetchSettings.mockReturnValue(answer.promise);
    const { rerender } = render(<MainFrame />);
    rerender(<MainFrame />);
    answer.resolve(backendSettings);
    await vi.waitFor(() => expect(useSettingsStore.getState()).toMatchObject({ ...backendSettings, isLoaded: true }));
    expect(backend.fetchSettings).toHaveBeenCalledOnce();
  });

  it("drop the settings answer that arrives after the frame went away", async () => {
    const answer = deferred<BackendSettings>();
    backend.fetchSettings.mockReturnValue(answer.promise);
    render(<MainFrame />).unmount();
    answer.resolve(backendSettings);
    await answer.promise;
    expect(useSettingsStore.getState().isLoaded).toBe(false);
  });

  it("open the microphone as the voice switch says, and leave it open when the frame goes away", async () => {
    useSettingsStore.setState({ micEnabled: true });
    const { unmount } = render(<MainFrame />);
    await vi.waitFor(() => expect(captures).toHaveLength(1));
    act(() => useSettingsStore.getState().setMicEnabled(false));
    expect(captures[0].stop).toHaveBeenCalledOnce();
    act(() => useSettingsStore.getState().setMicEnabled(true));
    await vi.waitFor(() => expect(captures).toHaveLength(2));
    unmount();
    expect(captures[1].stop).not.toHaveBeenCalled();
  });

  it("send what the user said exactly like typed text", async () => {
    silenceErrors();
    backend.transcribe.mockResolvedValue({ text: "こんにちは" });
    useSettingsStore.setState({ micEnabled: true });
    render(<MainFrame />);
    await vi.waitFor(() => expect(captures).toHaveLength(1));
    act(() => captures[0].callbacks.onSegment(new Blob([new Uint8Array(8)])));
    await vi.waitFor(() => expect(useConversationStore.getState().messages).toMatchObject([{ role: "user", kind: "manual", text: "こんにちは" }]));
  });

  it("offer the companion the screen every 15 s while the frame is up, and no longer after", async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "debug").mockImplementation(() => {});
    window.neloChatCapture = {
      frames: async () => [{ imageBytes: new Uint8Array([1]), mimeType: "image/jpeg", capturedAt: "" }],
    };
    useSettingsStore.setState({ isLoaded: true, proactiveEnabled: true });
    const { unmount } = render(<MainFrame />);
    await vi.advanceTimersByTimeAsync(TICK_INTERVAL_MS);
    expect(backend.respondProactive).toHaveBeenCalledOnce();
    unmount();
    await vi.advanceTimersByTimeAsync(2 * TICK_INTERVAL_MS);
    expect(backend.respondProactive).toHaveBeenCalledOnce();
  });
});

describe("screen error boundary", () => {
  it("shows the failure panel with message and stack, logs it, and keeps the header usable", async () => {
    const errors = silenceErrors();
    const failure = new Error("settings broke");
    settingsFailure.thrown = failure;
    useViewStore.setState({ current: "settings" });
    render(<MainFrame />);

    expect(screen.getByRole("heading", { name: PANEL_HEADING })).toBeInTheDocument();
    expect(screen.getByText("settings broke")).toBeInTheDocument();
    expect(document.querySelector("pre")).toHaveTextContent(failure.stack!, { normalizeWhitespace: false });
    expect(errors).toHaveBeenCalledWith("[ui] render failed", failure, expect.stringContaining("SettingsScreen"));

    // Changing the tab discards the failure; the settings screen renders anew when it no longer throws.
    await userEvent.click(screen.getByRole("tab", { name: "Home" }));
    expect(screen.queryByText(PANEL_HEADING)).toBeNull();
    expect(screen.getByRole("textbox")).toBeInTheDocument();
    settingsFailure.thrown = undefined;
    await userEvent.click(screen.getByRole("tab", { name: "Settings" }));
    expect(screen.getByText("settings screen")).toBeInTheDocument();
  });

  it("renders the screen again on 再試行 and shows the panel again while it keeps failing", async () => {
    const errors = silenceErrors();
    settingsFailure.thrown = new Error("first");
    useViewStore.setState({ current: "settings" });
    render(<MainFrame />);
    expect(screen.getByText("first")).toBeInTheDocument();

    settingsFailure.thrown = new Error("second");
    await userEvent.click(screen.getByRole("button", { name: "再試行" }));
    expect(screen.getByText("second")).toBeInTheDocument();
    expect(errors.mock.calls.filter(([tag]) => tag === "[ui] render failed")).toHaveLength(2);

    settingsFailure.thrown = undefined;
    await userEvent.click(screen.getByRole("button", { name: "再試行" }));
    expect(screen.queryByText(PANEL_HEADING)).toBeNull();
    expect(screen.getByText("settings screen")).toBeInTheDocument();
  });

  it("shows a thrown non-error as text, without a stack block", () => {
    silenceErrors();
    settingsFailure.thrown = "plain failure";
    useViewStore.setState({ current: "settings" });
    render(<MainFrame />);
    expect(screen.getByText("plain failure")).toBeInTheDocument();
    expect(document.querySelector("pre")).toBeNull();
  });
});

describe("wipe mode", () => {
  it("shows only the compact panel with the services still up", async () => {
    const answer = deferred<BackendSettings>();
    backend.fetchSettings.mockReturnValue(answer.promise);
    render(<MainFrame />);
    act(() => useWipeState.setState({ isWipe: true }));
    expect(screen.queryByRole("banner")).toBeNull();
    expect(screen.getByPlaceholderText("話しかける... (Enterで送信)")).toBeInTheDocument();
    answer.resolve({ proactiveEnabled: true, characterType: "haru" });
    await vi.waitFor(() => expect(useSettingsStore.getState().characterType).toBe("haru"));
  });

  it("builds the normal layout anew on return, so the welcome dialog decides afresh", () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(Date.parse("2026-03-01T12:29:00Z"));
    useSettingsStore.setState({ welcomeSeen: false });
    signIn("2026-03-01T12:00:00Z");
    const { rerender } = render(<MainFrame />);
    expect(screen.getByRole("dialog", { name: WELCOME })).toBeInTheDocument();

    // The account outgrows the welcome while the dialog shows: it stays.
    vi.setSystemTime(Date.parse("2026-03-01T12:31:00Z"));
    rerender(<MainFrame />);
    expect(screen.getByRole("dialog", { name: WELCOME })).toBeInTheDocument();

    act(() => useWipeState.setState({ isWipe: true }));
    act(() => useWipeState.setState({ isWipe: false }));
    expect(screen.getByRole("banner")).toBeInTheDocument();
    expect(screen.queryByRole("dialog", { name: WELCOME })).toBeNull();
  });
});
