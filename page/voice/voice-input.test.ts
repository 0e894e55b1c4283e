import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useSettingsStore } from "../settings/settings-store";
import { toggleVoice, useVoiceStatus } from "./voice-input";
import { useVoiceStore } from "./voice-store";

describe("voice input for the chat inputs", () => {
  it("toggleVoice flips the stored switch, and the status follows the switch and the voice state", () => {
    useSettingsStore.setState({ micEnabled: true });
    const { result } = renderHook(() => useVoiceStatus());
    expect(result.current).toBe("listening");
    act(() => useVoiceStore.setState({ captureState: "speaking" }));
    expect(result.current).toBe("speaking");
    act(() => toggleVoice());
    expect(useSettingsStore.getState().micEnabled).toBe(false);
    expect(result.current).toBe("off");
    act(() => toggleVoice());
    expect(result.current).toBe("speaking");
  });
});
