import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useSettingsStore } from "../settings/settings-store";
import { AvatarView } from "./AvatarView";
import { setAvatarError } from "./avatar-state";

const stage = vi.hoisted(() => ({
  calls: [] as string[],
}));
vi.mock("./page-stage", () => ({
  avatarStage: {
    attach: () => stage.calls.push("attach"),
    detach: () => stage.calls.push("detach"),
    setLayout: (topPadding: number, scaleFactor: number) => stage.calls.push(`layout ${topPadding} ${scaleFactor}`),
  },
  requestAvatarModel: async (path: string, dialect: string) => void stage.calls.push(`request ${path} ${dialect}`),
}));

afterEach(cleanup);

beforeEach(() => {
  stage.calls = [];
  setAvatarError("");
  useSettingsStore.setState({ characterType: "kaede", isLoaded: false });
});

describe("AvatarView", () => {
  it("waits for the user's settings before it asks for a model", () => {
    const { unmount } = render(<AvatarView />);
    expect(stage.calls).toEqual(["attach"]);
    act(() => useSettingsStore.getState().markLoaded());
    expect(stage.calls).toEqual(["attach", "layout 0.03 1.5", "request ./live2d/kaede/kaede.model3.json legacy"]);
    unmount();
    expect(stage.calls.at(-1)).toBe("detach");
  });

  it.each([
    ["the wipe layout's multiplier", "kaede", 1.25, "layout 0.03 1.875", "request ./live2d/kaede/kaede.model3.json legacy"],
    ["a character the roster lacks", "newer-character", 1, "layout 0.03 1.5", "request ./live2d/kaede/kaede.model3.json legacy"],
    ["haru without top padding", "haru", 1, "layout 0 1.08", "request ./live2d/haru/haru_greeter_t05.model3.json standard"],
  ])("lays out and requests %s", (_name, characterType, scaleMultiplier, layout, request) => {
    useSettingsStore.setState({ characterType, isLoaded: true });
    render(<AvatarView scaleMultiplier={scaleMultiplier} />);
    expect(stage.calls).toEqual(["attach", layout, request]);
  });

  it("requests the new character when the choice changes", () => {
    useSettingsStore.setState({ isLoaded: true });
    render(<AvatarView />);
    act(() => useSettingsStore.getState().setCharacterType("mao"));
    expect(stage.calls.slice(-2)).toEqual(["layout 0.04 1.35", "request ./live2d/mao/mao_pro.model3.json vowel"]);
  });

  it("is an image labelled avatar with the error text laid over it", () => {
    render(<AvatarView />);
    act(() => setAvatarError("Live2D モデル読み込み失敗: 404"));
    expect(screen.getByRole("img", { name: "avatar" })).toHaveTextContent("Live2D モデル読み込み失敗: 404");
  });
});
