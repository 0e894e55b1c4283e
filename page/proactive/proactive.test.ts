import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useSettingsStore } from "../settings/settings-store";
import { startProactiveSpeech } from "./proactive";
import { TICK_INTERVAL_MS } from "./proactive-scheduler";

const api = vi.hoisted(() => ({ respondProactive: vi.fn() }));
vi.mock("../api", async (original) => ({ ...(await original<typeof import("../api")>()), ...api }));

const frames = vi.fn(async () => [{ imageBytes: new Uint8Array([1]), mimeType: "image/jpeg", capturedAt: "" }]);

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "debug").mockImplementation(() => {});
  window.neloChatCapture = { frames } as unknown as typeof window.neloChatCapture;
  api.respondProactive.mockReset().mockResolvedValue({ didRespond: false });
  frames.mockClear();
  useSettingsStore.setState({ isLoaded: false, proactiveEnabled: true });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  delete window.neloChatCapture;
});

describe("proactive speech with the settings store", () => {
  it("looks at the screen only once the user's choice is known and while it is on", async () => {
    const stop = startProactiveSpeech();
    await vi.advanceTimersByTimeAsync(2 * TICK_INTERVAL_MS);
    expect(frames).not.toHaveBeenCalled();

    useSettingsStore.getState().hydrateSettings({ proactiveEnabled: false, characterType: "kaede" });
    await vi.advanceTimersByTimeAsync(2 * TICK_INTERVAL_MS);
    expect(frames).not.toHaveBeenCalled();

    useSettingsStore.getState().setProactiveEnabled(true);
    await vi.advanceTimersByTimeAsync(TICK_INTERVAL_MS);
    expect(frames).toHaveBeenCalledOnce();
    expect(api.respondProactive).toHaveBeenCalledOnce();
    stop();
  });
});
