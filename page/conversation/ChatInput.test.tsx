import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useConversationStore } from "./conversation-store";
import { ChatInput } from "./ChatInput";
import { CompactChatInput } from "./CompactChatInput";

const send = vi.hoisted(() => vi.fn());
vi.mock("./conversation", () => ({ manualSend: { send, retry: vi.fn() } }));

const input = () => screen.getByRole<HTMLTextAreaElement>("textbox");
const sendButton = () => screen.getByRole("button", { name: "送信" });

afterEach(cleanup);
beforeEach(() => {
  send.mockReset();
  useConversationStore.setState({ messages: [], sendStatus: "idle" });
});

describe("chat input", () => {
  it("Enter sends the trimmed text and clears the input; blank text is neither sent nor cleared", () => {
    render(<ChatInput />);
    fireEvent.change(input(), { target: { value: " \n  " } });
    expect(sendButton()).toBeDisabled();
    fireEvent.keyDown(input(), { key: "Enter", keyCode: 13 });
    expect(send).not.toHaveBeenCalled();
    expect(input().value).toBe(" \n  ");

    fireEvent.change(input(), { target: { value: "  こんにちは\n" } });
    fireEvent.keyDown(input(), { key: "Enter", keyCode: 13 });
    expect(send).toHaveBeenCalledWith("こんにちは");
    expect(input().value).toBe("");
  });

  it("while a send is in flight, Enter and the button do nothing and the text stays", () => {
    useConversationStore.setState({ sendStatus: "sending" });
    render(<ChatInput />);
    fireEvent.change(input(), { target: { value: "待って" } });
    expect(sendButton()).toBeDisabled();
    fireEvent.keyDown(input(), { key: "Enter", keyCode: 13 });
    fireEvent.submit(input().form!);
    expect(send).not.toHaveBeenCalled();
    expect(input().value).toBe("待って");
    expect(input()).not.toBeDisabled();
  });

  it("the Enter that confirms a conversion sends nothing; a plain Enter after that event turn sends", () => {
    vi.useFakeTimers();
    try {
      render(<ChatInput />);
      fireEvent.compositionStart(input());
      fireEvent.change(input(), { target: { value: "にほんご" } });
      fireEvent.keyDown(input(), { key: "Enter", keyCode: 229 });
      fireEvent.compositionEnd(input());
      fireEvent.change(input(), { target: { value: "日本語" } });
      // WebKit delivers the confirming Enter after compositionend, in the same turn.
      fireEvent.keyDown(input(), { key: "Enter", keyCode: 13 });
      expect(send).not.toHaveBeenCalled();

      act(() => {
        vi.advanceTimersByTime(0);
      });
      fireEvent.keyDown(input(), { key: "Enter", keyCode: 13 });
      expect(send).toHaveBeenCalledWith("日本語");
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("compact chat input", () => {
  it("is focused when shown, has no send button and sends on Enter by the same rules", () => {
    render(<CompactChatInput />);
    expect(input()).toHaveFocus();
    expect(input()).toHaveAttribute("placeholder", "話しかける... (Enterで送信)");
    expect(screen.queryByRole("button", { name: "送信" })).toBeNull();
    fireEvent.change(input(), { target: { value: "ねえ" } });
    fireEvent.keyDown(input(), { key: "Enter", shiftKey: true, keyCode: 13 });
    expect(send).not.toHaveBeenCalled();
    fireEvent.keyDown(input(), { key: "Enter", keyCode: 13 });
    expect(send).toHaveBeenCalledWith("ねえ");
  });
});
