import { act, cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { authToken } from "../auth/auth-token";
import { manualSendSlot, proactiveRequestSlot, speechPlaybackSlot } from "../turn-taking/turn-taking";
import { MuteButton } from "./MuteButton";
import { SettingsScreen } from "./SettingsScreen";
import { useSettingsStore } from "./settings-store";

const auth = vi.hoisted(() => ({
  user: { email: "demo@velka.local" } as { email?: string } | null,
  signOut: vi.fn(() => Promise.resolve()),
}));
const updateSettings = vi.hoisted(() => vi.fn());

vi.mock("../auth/auth-context", () => ({ useAuth: () => auth }));
vi.mock("../api", async (importOriginal) => ({ ...(await importOriginal<object>()), updateSettings }));

// A pending backend answer that the test settles.
function deferred() {
  let settle!: { resolve(value: unknown): void; reject(error: unknown): void };
  const promise = new Promise((resolve, reject) => (settle = { resolve, reject }));
  return { promise, ...settle };
}

const initial = useSettingsStore.getState();

beforeEach(() => {
  useSettingsStore.setState(initial, true);
  auth.user = { email: "demo@velka.local" };
  auth.signOut.mockReset().mockResolvedValue(undefined);
  updateSettings.mockReset().mockResolvedValue({});
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  localStorage.clear();
});

const card = (title: string) => within(screen.getByRole("region", { name: title }));
const radios = () => screen.getAllByRole<HTMLInputElement>("radio");
const checkedCharacter = () => radios().find((radio) => radio.checked)?.value;
const proactiveBox = () => card("自発発話").getByRole<HTMLInputElement>("checkbox");

describe("settings screen", () => {
  it("shows the four cards with their texts and the characters in roster order", () => {
    render(<SettingsScreen />);
    const titles = screen.getAllByRole("heading").map((heading) => heading.textContent);
    expect(titles).toEqual(["キャラクター", "自発発話", "音声", "アカウント"]);

    const group = card("キャラクター").getByRole("radiogroup");
    expect(group).toHaveAccessibleDescription("選ぶと見た目・声・話し方が変わります");
    expect(radios().map((radio) => [radio.name, radio.value, radio.closest("label")?.textContent])).toEqual([
      ["characterType", "haru", "ハル落ち着いた世話焼き。ブラウンのボブに受付スーツ。"],
      ["characterType", "mao", "虹色まおテンションで場を持たせてくれる相棒。オレンジ髪の魔法使い。よく喋り、よく笑います。"],
      ["characterType", "kaede", "カエデ距離が近くてよく喋る、人懐こい後輩。紺ブレザーの男子学生。質問が多めです。"],
    ]);
    expect(checkedCharacter()).toBe("kaede");

    expect(proactiveBox()).toHaveAccessibleName("こちらから話しかけた時だけではなく、AIからも自発的に話しかけます");
    expect(proactiveBox().checked).toBe(true);
    expect(card("音声").getByRole("checkbox", { name: "ミュート" })).not.toBeChecked();
    const volume = card("音声").getByRole("slider", { name: "音量" });
    expect([volume.getAttribute("min"), volume.getAttribute("max"), volume.getAttribute("step")]).toEqual(["0", "1", "0.05"]);
    expect(volume).toHaveValue("1");
    expect(card("アカウント").getByText("demo@velka.local")).toBeInTheDocument();
    expect(card("アカウント").getByRole("button", { name: "サインアウト" })).toBeInTheDocument();
  });

  it("checks the default character for an unknown id and leaves the box unticked for a missing flag, sending nothing", () => {
    useSettingsStore.getState().hydrateSettings({ characterType: "yuki" } as never);
    render(<SettingsScreen />);
    expect(checkedCharacter()).toBe("kaede");
    expect(proactiveBox().checked).toBe(false);
    expect(updateSettings).not.toHaveBeenCalled();
  });

  it("picking a character aborts the manual send, the proactive request and speech, shows it at once and sends only it", async () => {
    const handles = [manualSendSlot.replace(), proactiveRequestSlot.replace(), speechPlaybackSlot.replace()];
    const answer = deferred();
    updateSettings.mockReturnValueOnce(answer.promise);
    render(<SettingsScreen />);

    await userEvent.click(screen.getByText("ハル"));
    expect(handles.map((handle) => handle.signal.aborted)).toEqual([true, true, true]);
    expect(useSettingsStore.getState().characterType).toBe("haru");
    expect(checkedCharacter()).toBe("haru");
    expect(updateSettings).toHaveBeenCalledExactlyOnceWith(authToken, { characterType: "haru" });
    await act(async () => answer.resolve({ characterType: "haru", proactiveEnabled: false }));
    expect(checkedCharacter()).toBe("haru");
    expect(proactiveBox().checked).toBe(true);
  });

  it("two quick character changes that both fail each put back the character current when they started", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const first = deferred();
    const second = deferred();
    updateSettings.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    render(<SettingsScreen />);

    await userEvent.click(screen.getByText("ハル"));
    await userEvent.click(screen.getByText("虹色まお"));
    expect(checkedCharacter()).toBe("mao");

    const refused = new Error("settings update failed: 500");
    await act(async () => second.reject(refused));
    expect(checkedCharacter()).toBe("haru");
    await act(async () => first.reject(refused));
    expect(checkedCharacter()).toBe("kaede");
    expect(warn.mock.calls).toEqual([
      ["[settings] update failed", refused],
      ["[settings] update failed", refused],
    ]);
  });

  it("the whole proactive row toggles the box at once; a refusal puts it back", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const answer = deferred();
    updateSettings.mockReturnValueOnce(answer.promise);
    render(<SettingsScreen />);

    await userEvent.click(screen.getByText("こちらから話しかけた時だけではなく、AIからも自発的に話しかけます"));
    expect(proactiveBox().checked).toBe(false);
    expect(updateSettings).toHaveBeenCalledExactlyOnceWith(authToken, { proactiveEnabled: false });
    await act(async () => answer.reject(new Error("offline")));
    expect(proactiveBox().checked).toBe(true);
    expect(warn).toHaveBeenCalledWith("[settings] update failed", new Error("offline"));
  });

  it("mute and volume change the store only", async () => {
    render(<SettingsScreen />);
    await userEvent.click(screen.getByText("ミュート"));
    expect(useSettingsStore.getState().isMuted).toBe(true);
    act(() => useSettingsStore.getState().setVoiceVolume(0.35));
    expect(card("音声").getByRole("slider", { name: "音量" })).toHaveValue("0.35");
    expect(updateSettings).not.toHaveBeenCalled();
  });

  it.each([
    { name: "a user without an e-mail address", user: {}, shown: "サインイン中" },
    { name: "a user with an empty address", user: { email: "" }, shown: "サインイン中" },
  ])("shows サインイン中 for $name", ({ user, shown }) => {
    auth.user = user;
    render(<SettingsScreen />);
    expect(card("アカウント").getByText(shown)).toBeInTheDocument();
  });

  it("signs out with the button and shows nothing when that fails", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    auth.signOut.mockRejectedValueOnce(new Error("network down"));
    render(<SettingsScreen />);
    const before = document.body.textContent;
    await userEvent.click(screen.getByRole("button", { name: "サインアウト" }));
    expect(auth.signOut).toHaveBeenCalledTimes(1);
    expect(document.body.textContent).toBe(before);
    expect(warn).toHaveBeenCalledWith("[auth] sign-out failed", new Error("network down"));
  });
});

describe("header mute button", () => {
  it("names, marks and draws its state, and toggles mute", async () => {
    render(<MuteButton />);
    const button = screen.getByRole("button");
    expect(button).toHaveAccessibleName("ミュート");
    expect(button).toHaveAttribute("title", "ミュート");
    expect(button).toHaveAttribute("aria-pressed", "false");
    expect(button).toHaveClass("text-ink-muted");

    await userEvent.click(button);
    expect(useSettingsStore.getState().isMuted).toBe(true);
    expect(button).toHaveAccessibleName("ミュート解除");
    expect(button).toHaveAttribute("title", "ミュート解除");
    expect(button).toHaveAttribute("aria-pressed", "true");
    expect(button).toHaveClass("text-err", "bg-err/10");

    await userEvent.click(button);
    expect(useSettingsStore.getState().isMuted).toBe(false);
  });
});
