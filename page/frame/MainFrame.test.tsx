import { act, cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MainFrame } from "./MainFrame";
import { useSettingsStore } from "../settings/settings-store";
import { useViewStore } from "./view-store";

const settingsFailure = vi.hoisted(() => ({ thrown: undefined as unknown }));
const loadSettings = vi.hoisted(() => vi.fn((_getToken: unknown, _signal: AbortSignal) => Promise.resolve()));
const getToken = vi.hoisted(() => () => Promise.resolve("token"));

const auth = vi.hoisted(() => ({ isSignedIn: true }));
vi.mock("../auth/auth-context", () => ({ useAuth: () => ({ getToken, isSignedIn: auth.isSignedIn }) }));
const proactive = vi.hoisted(() => ({ stop: vi.fn(), startProactiveSpeech: vi.fn() }));
vi.mock("../proactive/proactive", () => proactive);
const voice = vi.hoisted(() => ({ setVoiceTokenProvider: vi.fn(), setVoiceInputEnabled: vi.fn() }));
vi.mock("../settings/settings-sync", () => ({ loadSettings }));
vi.mock("../voice/voice-input", () => voice);
const manualSend = vi.hoisted(() => ({ send: vi.fn(), setTokenGetter: vi.fn() }));
vi.mock("../conversation/conversation", () => ({ manualSend }));
vi.mock("../settings/WelcomeDialog", () => ({ WelcomeDialog: () => null }));

vi.mock("../settings/MuteButton", () => ({ MuteButton: () => <button type="button">mute</button> }));
vi.mock("../wipe/WipeButton", () => ({ WipeButton: () => <button type="button">wipe</button> }));
vi.mock("../conversation/HomeScreen", () => ({ HomeScreen: () => <p>home screen</p> }));
vi.mock("../settings/SettingsScreen", () => ({
  SettingsScreen: () => {
    if (settingsFailure.thrown !== undefined) throw settingsFailure.thrown;
    return <p>settings screen</p>;
  },
}));

const PANEL_HEADING = "画面の描画でエラーが起きました";

beforeEach(() => {
  useViewStore.setState({ current: "home" });
  settingsFailure.thrown = undefined;
  loadSettings.mockClear();
  voice.setVoiceTokenProvider.mockClear();
  voice.setVoiceInputEnabled.mockClear();
  useSettingsStore.setState({ micEnabled: true });
  auth.isSignedIn = true;
  proactive.stop.mockReset();
  proactive.startProactiveSpeech.mockReset().mockReturnValue(proactive.stop);
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function silenceErrors() {
  return vi.spyOn(console, "error").mockImplementation(() => {});
}

describe("MainFrame header", () => {
  it("shows the wordmark and, in order, mute, wipe and the two screen tabs", () => {
    render(<MainFrame />);
    const header = screen.getByRole("banner");
    expect(within(header).getByText("Velka Chat")).toHaveClass("wordmark");
    const controls = [...header.querySelectorAll("button")].map((b) => b.getAttribute("aria-label") ?? b.textContent);
    expect(controls).toEqual(["mute", "wipe", "Home", "Settings"]);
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
    expect(screen.getByText("home screen")).toBeInTheDocument();

    await userEvent.click(settings);
    expect(useViewStore.getState().current).toBe("settings");
    expect(settings).toHaveAttribute("aria-selected", "true");
    expect(home).toHaveAttribute("aria-selected", "false");
    expect(screen.getByText("settings screen")).toBeInTheDocument();
    expect(screen.queryByText("home screen")).toBeNull();
  });
});

describe("signed-in services", () => {
  it("fetch the settings once on mount with the token getter, and abort the fetch when the main frame goes away", () => {
    const { unmount, rerender } = render(<MainFrame />);
    rerender(<MainFrame />);
    expect(loadSettings).toHaveBeenCalledTimes(1);
    const [passedGetter, signal] = loadSettings.mock.calls[0];
    expect(passedGetter).toBe(getToken);
    expect(signal.aborted).toBe(false);
    unmount();
    expect(signal.aborted).toBe(true);
  });

  it("register the token getter before switching capture, and follow the voice switch without stopping on unmount", () => {
    const { unmount } = render(<MainFrame />);
    expect(voice.setVoiceTokenProvider).toHaveBeenCalledExactlyOnceWith({ getToken });
    expect(voice.setVoiceTokenProvider.mock.invocationCallOrder[0]).toBeLessThan(voice.setVoiceInputEnabled.mock.invocationCallOrder[0]);
    act(() => useSettingsStore.getState().setMicEnabled(false));
    act(() => useSettingsStore.getState().setMicEnabled(true));
    unmount();
    expect(voice.setVoiceInputEnabled.mock.calls).toEqual([[true], [false], [true]]);
  });

  it("sends an accepted transcript exactly like typed text", async () => {
    render(<MainFrame />);
    const { deliverTranscript } = await import("../voice/transcript-handler");
    deliverTranscript("こんにちは");
    expect(manualSend.send).toHaveBeenCalledExactlyOnceWith("こんにちは");
  });

  it.each([
    ["the main frame goes away", (view: ReturnType<typeof render>) => view.unmount()],
    [
      "the user signs out",
      (view: ReturnType<typeof render>) => {
        auth.isSignedIn = false;
        view.rerender(<MainFrame />);
      },
    ],
  ])("run the proactive scheduler with the token getter until %s", (_name, end) => {
    const view = render(<MainFrame />);
    view.rerender(<MainFrame />);
    expect(proactive.startProactiveSpeech).toHaveBeenCalledExactlyOnceWith(getToken);
    expect(proactive.stop).not.toHaveBeenCalled();
    end(view);
    expect(proactive.stop).toHaveBeenCalledOnce();
    expect(proactive.startProactiveSpeech).toHaveBeenCalledOnce();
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
    expect(screen.getByText("home screen")).toBeInTheDocument();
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
