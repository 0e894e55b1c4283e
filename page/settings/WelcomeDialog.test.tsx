import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useSettingsStore } from "./settings-store";
import { WelcomeDialog } from "./WelcomeDialog";

const auth = vi.hoisted(() => ({ user: null as { created_at?: string } | null }));
vi.mock("../auth/auth-context", () => ({ useAuth: () => auth }));

const TITLE = "Velka Chatへようこそ";
const dialog = () => screen.queryByRole("dialog", { name: TITLE });

beforeEach(() => {
  auth.user = { created_at: new Date(Date.now() - 60_000).toISOString() };
});

afterEach(() => {
  cleanup();
  localStorage.clear();
  useSettingsStore.setState({ welcomeSeen: false });
});

describe("welcome dialog", () => {
  it("greets a new account with the heading, the five items and the focused OK button", () => {
    render(<WelcomeDialog />);
    const shown = within(dialog()!);
    expect(dialog()).toHaveAttribute("aria-modal", "true");
    expect(shown.getByRole("heading", { name: TITLE })).toBeInTheDocument();
    expect(shown.getAllByRole("listitem").map((item) => item.textContent)).toEqual([
      "あなたの画面を見守ってるよあなたのPCの画面を見守って、状況を理解しているよ",
      "話しかけたら答えるよ通話ボタンをオンにしていれば、いつでも話しかけられるよ",
      "時々、こちらからも声をかけるね詰まってる時や、何か完了した時にそっとリアクションするよ",
      "コンパクトな表示もあるよ右上のメニューから小窓に切り替えて、最前面に表示しておけるよ",
      "元に戻すのはかんたん最前面表示のときは、右クリックメニューから通常の表示に戻せるよ",
    ]);
    expect(shown.getByRole("button", { name: "閉じる" })).toBeInTheDocument();
    expect(shown.getByRole("button", { name: "OK、はじめる" })).toHaveFocus();
  });

  it("stays on Escape and on a click beside the card", async () => {
    render(<WelcomeDialog />);
    await userEvent.keyboard("{Escape}");
    await userEvent.click(dialog()!.parentElement!);
    expect(dialog()).toBeInTheDocument();
    expect(localStorage.getItem("nelochat.welcomeSeen")).toBeNull();
  });

  it("keeps what lies beneath out of reach while it shows", async () => {
    render(
      <div>
        <header>header</header>
        <WelcomeDialog />
      </div>,
    );
    expect(screen.getByText("header")).toHaveAttribute("inert");
    await userEvent.click(screen.getByRole("button", { name: "OK、はじめる" }));
    expect(screen.getByText("header")).not.toHaveAttribute("inert");
  });

  it.each(["閉じる", "OK、はじめる"])("%s dismisses it for good on this machine", async (button) => {
    const { unmount } = render(<WelcomeDialog />);
    await userEvent.click(screen.getByRole("button", { name: button }));
    expect(dialog()).toBeNull();
    expect(localStorage.getItem("nelochat.welcomeSeen")).toBe("1");
    unmount();
    render(<WelcomeDialog />);
    expect(dialog()).toBeNull();
  });

  it("does not greet an account created 31 minutes ago", () => {
    auth.user = { created_at: new Date(Date.now() - 31 * 60_000).toISOString() };
    render(<WelcomeDialog />);
    expect(dialog()).toBeNull();
  });
});
