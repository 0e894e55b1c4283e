import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useSettingsStore } from "../settings/settings-store";
import { useVoiceStore } from "../voice/voice-store";
import { ChatPanel } from "./ChatPanel";
import { newMessage, useConversationStore, type SendStatus } from "./conversation-store";

const retry = vi.hoisted(() => vi.fn());
vi.mock("./conversation", () => ({ manualSend: { send: vi.fn(), retry } }));

afterEach(cleanup);
beforeEach(() => {
  retry.mockReset();
  Element.prototype.scrollIntoView = vi.fn();
  useConversationStore.setState({ messages: [], sendStatus: "idle" });
  useSettingsStore.setState({ micEnabled: true });
  useVoiceStore.setState({ failed: false, captureState: "listening", transcribingCount: 0 });
});

const thinking = () => screen.queryByRole("status", { name: "AIが応答を考えています" });
const errorBar = () => screen.queryByRole("alert");

describe("chat panel", () => {
  it.each<[SendStatus, boolean, boolean]>([
    ["idle", false, false],
    ["sending", true, false],
    ["done", false, false],
    ["error", false, true],
  ])("status %s: thinking %s, error bar %s", (sendStatus, showsThinking, showsError) => {
    useConversationStore.setState({ messages: [newMessage("user", "manual", "hi")], sendStatus });
    render(<ChatPanel />);
    expect(thinking() !== null).toBe(showsThinking);
    expect(errorBar() !== null).toBe(showsError);
  });

  it("the error bar's button retries", () => {
    useConversationStore.setState({ sendStatus: "error" });
    render(<ChatPanel />);
    expect(errorBar()).toHaveTextContent("送れなかったみたい");
    fireEvent.click(screen.getByRole("button", { name: "もう一度送る" }));
    expect(retry).toHaveBeenCalledOnce();
  });

  it("shows only the breathing dot while empty, and the messages in order with line breaks kept", () => {
    const { container } = render(<ChatPanel />);
    expect(container.querySelector("[aria-hidden=true]")).toHaveTextContent("·");
    cleanup();
    useConversationStore.setState({
      messages: [newMessage("user", "manual", "一行目\n二行目"), newMessage("assistant", "proactive", "やあ")],
    });
    render(<ChatPanel />);
    const user = screen.getByText(/一行目/);
    expect(user.textContent).toBe("一行目\n二行目");
    expect(user).toHaveClass("self-end", "bg-user", "whitespace-pre-wrap");
    expect(screen.getByText("やあ")).toHaveClass("self-start", "bg-nelo");
  });

  it.each([
    ["below the cap", 3],
    ["at the cap of 200, where the count stays", 200],
  ])("a new message scrolls the list to its end: %s", (_name, count) => {
    const append = useConversationStore.getState().append;
    for (let i = 0; i < count; i++) append(newMessage("user", "manual", `m${i}`));
    render(<ChatPanel />);
    const scroll = vi.mocked(Element.prototype.scrollIntoView);
    scroll.mockClear();
    act(() => append(newMessage("assistant", "proactive", "やあ")));
    expect(useConversationStore.getState().messages).toHaveLength(Math.min(count + 1, 200));
    expect(scroll).toHaveBeenCalledExactlyOnceWith({ behavior: "smooth" });
  });

  it("while the user speaks, the input's placeholder is the voice status in the accent colour", () => {
    useVoiceStore.setState({ captureState: "speaking" });
    render(<ChatPanel />);
    const input = screen.getByRole("textbox");
    expect(input).toHaveAttribute("placeholder", "音声入力中…");
    expect(input).toHaveClass("border-accent-soft", "placeholder:text-accent");
  });
});
