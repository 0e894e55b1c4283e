import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { VoiceButton } from "./VoiceButton";

afterEach(cleanup);

const BASE = "pressable flex shrink-0 items-center justify-center bg-surface transition-colors";

describe("voice button", () => {
  it.each([
    {
      status: "off",
      label: "音声入力オフ (クリックでオン)",
      classes: "border border-edge text-ink-muted hover:border-accent-soft hover:text-accent",
      pressed: "false",
    },
    { status: "listening", label: "音声入力オン: 聞き取り中 (クリックでオフ)", classes: "border border-accent-soft text-accent", pressed: "true" },
    { status: "speaking", label: "音声入力中…", classes: "border border-accent-soft text-accent", pressed: "true" },
    { status: "transcribing", label: "文字起こし中…", classes: "border border-accent-soft text-accent", pressed: "true" },
    { status: "error", label: "マイクを開始できません。権限を確認してください", classes: "border border-err/50 text-err", pressed: "true" },
  ] as const)("$status: label, tooltip, pressed state and classes", ({ status, label, classes, pressed }) => {
    render(<VoiceButton status={status} level={0} onToggle={() => {}} />);
    const button = screen.getByRole("button", { name: label });
    expect(button).toHaveAttribute("title", label);
    expect(button).toHaveAttribute("aria-pressed", pressed);
    expect(button.className).toBe(`${BASE} ${classes} size-11 rounded-xl`);
    // The meter shows only while the user speaks; otherwise the phone icon.
    expect(button.querySelectorAll("span > span")).toHaveLength(status === "speaking" ? 4 : 0);
  });

  it("takes size classes and calls onToggle on click", async () => {
    const onToggle = vi.fn();
    render(<VoiceButton status="listening" level={0} onToggle={onToggle} className="size-9 rounded-xl" />);
    const button = screen.getByRole("button");
    expect(button.className.endsWith(" size-9 rounded-xl")).toBe(true);
    await userEvent.click(button);
    expect(onToggle).toHaveBeenCalledTimes(1);
  });

  it.each([
    { level: 0, lit: [false, false, false, false] },
    { level: 0.01, lit: [true, false, false, false] },
    { level: 0.069, lit: [true, true, false, false] },
    { level: 0.15, lit: [true, true, true, true] },
  ])("level $level lights $lit", ({ level, lit }) => {
    render(<VoiceButton status="speaking" level={level} onToggle={() => {}} />);
    const meter = screen.getByRole("button").firstElementChild!;
    expect(meter).toHaveAttribute("aria-hidden", "true");
    const bars = [...meter.children] as HTMLElement[];
    expect(bars.map((bar) => bar.style.height)).toEqual(["45%", "63%", "81%", "99%"]);
    expect(bars.map((bar) => bar.classList.contains("opacity-100"))).toEqual(lit);
    expect(bars.filter((bar) => bar.classList.contains("opacity-30"))).toHaveLength(lit.filter((on) => !on).length);
  });
});
