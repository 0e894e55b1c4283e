import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ProactiveReply, ReplyAudio } from "../api";
import type { Frame } from "../bridge/capture";
import type { MessageRecord } from "../conversation/conversation-store";
import { AbortSlot } from "../turn-taking/abort-slot";
import { startProactiveScheduler, TICK_INTERVAL_MS, type ProactiveDeps } from "./proactive-scheduler";

const frame: Frame = { imageBytes: new Uint8Array([1]), mimeType: "image/jpeg", capturedAt: "" };
const audio: ReplyAudio = { audioBase64: "UklGRg==", text: "spoken" };

interface Request {
  synthesizeAudio: boolean;
  signal: AbortSignal;
  answer(reply: ProactiveReply): void;
  fail(error: unknown): void;
}

function setup(overrides: Partial<ProactiveDeps> = {}, { enabled = true } = {}) {
  const requests: Request[] = [];
  const appended: MessageRecord[] = [];
  const spoken: ReplyAudio[] = [];
  const state = { sending: false, speaking: false, speech: true, enabled };
  const enabledWatchers = new Set<() => void>();
  const deps: ProactiveDeps = {
    slot: new AbortSlot(),
    isManualSendInFlight: () => state.sending,
    isSpeaking: () => state.speaking,
    captureFrames: vi.fn(async () => [frame]),
    respondProactive: (_getToken, _frames, synthesizeAudio, signal) => new Promise((answer, fail) => requests.push({ synthesizeAudio, signal, answer, fail })),
    wantsSpeech: () => state.speech,
    append: (record) => void appended.push(record),
    speakReply: (played) => void spoken.push(played),
    isEnabled: () => state.enabled,
    watchEnabled: (onChange) => {
      enabledWatchers.add(onChange);
      return () => enabledWatchers.delete(onChange);
    },
    ...overrides,
  };
  const stop = startProactiveScheduler(async () => "token", deps);
  const setEnabled = (enabled: boolean) => {
    state.enabled = enabled;
    for (const onChange of enabledWatchers) onChange();
  };
  return { deps, stop, requests, appended, spoken, state, setEnabled };
}

const tick = () => vi.advanceTimersByTimeAsync(TICK_INTERVAL_MS);

let debug: ReturnType<typeof vi.spyOn>;
let warn: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  vi.useFakeTimers();
  debug = vi.spyOn(console, "debug").mockImplementation(() => {});
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("proactive scheduler", () => {
  it("asks first 15 s after start, shows a reply it gave as proactive and speaks it", async () => {
    const s = setup();
    await vi.advanceTimersByTimeAsync(TICK_INTERVAL_MS - 1);
    expect(s.requests).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(s.requests).toHaveLength(1);
    expect(s.requests[0].synthesizeAudio).toBe(true);

    s.requests[0].answer({ didRespond: true, text: "なにか てつだおうか？", audio });
    await vi.advanceTimersByTimeAsync(0);
    expect(s.appended).toMatchObject([{ role: "assistant", kind: "proactive", text: "なにか てつだおうか？" }]);
    expect(s.spoken).toEqual([audio]);
    expect(s.deps.slot.isVacant()).toBe(true);
  });

  it.each<[string, boolean, (state: ReturnType<typeof setup>["state"]) => void]>([
    ["nothing in the way", true, () => {}],
    ["a manual send in flight", false, (state) => (state.sending = true)],
    ["the avatar speaking", false, (state) => (state.speaking = true)],
  ])("a tick with %s asks: %s", async (_name, asks, arrange) => {
    const s = setup();
    arrange(s.state);
    await tick();
    expect(s.requests).toHaveLength(asks ? 1 : 0);
    // A skipped tick took no guard: the next free tick asks.
    s.state.sending = s.state.speaking = false;
    if (!asks) {
      await tick();
      expect(s.requests).toHaveLength(1);
    }
  });

  it("a request spanning two ticks sends no second one; the tick after it ends does", async () => {
    const s = setup();
    await tick();
    await tick();
    expect(s.requests).toHaveLength(1);
    s.requests[0].answer({ didRespond: false, text: "shown?", proactiveJudge: { reason: "busy" } });
    await tick();
    expect(s.requests).toHaveLength(2);
    expect(s.appended).toEqual([]);
    expect(debug).toHaveBeenCalledWith("[proactive] judge declined", { reason: "busy" });
  });

  it("an abort through the slot (the user starts speaking) ends the tick quietly, whatever comes back", async () => {
    const s = setup();
    await tick();
    s.deps.slot.abort();
    expect(s.requests[0].signal.aborted).toBe(true);
    s.requests[0].answer({ didRespond: true, text: "late", audio });
    await tick();
    expect(s.appended).toEqual([]);
    expect(s.spoken).toEqual([]);
    expect(s.requests).toHaveLength(2);
    expect(warn).not.toHaveBeenCalled();
  });

  it.each<[string, Partial<ProactiveDeps>, boolean]>([
    ["no frame: no request, no line", { captureFrames: vi.fn(async () => []) }, false],
    ["capture failing: the warning", { captureFrames: vi.fn(() => Promise.reject(new Error("refused"))) }, true],
  ])("%s; the next tick tries again", async (_name, overrides, warns) => {
    const s = setup(overrides);
    await tick();
    await tick();
    expect(s.requests).toHaveLength(0);
    expect(s.deps.captureFrames).toHaveBeenCalledTimes(2);
    expect(warn).toHaveBeenCalledTimes(warns ? 2 : 0);
  });

  it("a failed request logs the warning and frees the next tick", async () => {
    const s = setup();
    s.state.speech = false;
    await tick();
    expect(s.requests[0].synthesizeAudio).toBe(false);
    s.requests[0].fail(new Error("respond failed: 500"));
    await tick();
    expect(warn).toHaveBeenCalledWith("[proactive] tick failed", expect.objectContaining({ message: "respond failed: 500" }));
    expect(s.requests).toHaveLength(2);
  });

  it("stopping ends the ticks but lets a running one finish; the setting no longer starts them", async () => {
    const s = setup();
    await tick();
    s.stop();
    s.requests[0].answer({ didRespond: true, text: "still shown" });
    s.setEnabled(false);
    s.setEnabled(true);
    await tick();
    await tick();
    expect(s.requests).toHaveLength(1);
    expect(s.appended).toHaveLength(1);
  });
});

describe("proactive scheduler, switched off by the user", () => {
  it("captures and sends nothing while off; switched on again, asks first 15 s later", async () => {
    const s = setup();
    await vi.advanceTimersByTimeAsync(10_000);
    s.setEnabled(false);
    await vi.advanceTimersByTimeAsync(4 * TICK_INTERVAL_MS);
    expect(s.deps.captureFrames).not.toHaveBeenCalled();
    expect(s.requests).toHaveLength(0);

    s.setEnabled(true);
    s.setEnabled(true); // a change of another setting: no second timer
    await vi.advanceTimersByTimeAsync(TICK_INTERVAL_MS - 1);
    expect(s.deps.captureFrames).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(s.requests).toHaveLength(1);
    await tick();
    expect(s.deps.captureFrames).toHaveBeenCalledTimes(1);
  });

  it("off from the start (or not yet known): no tick until switched on", async () => {
    const s = setup({}, { enabled: false });
    await vi.advanceTimersByTimeAsync(2 * TICK_INTERVAL_MS);
    expect(s.deps.captureFrames).not.toHaveBeenCalled();
    s.setEnabled(true);
    await tick();
    expect(s.requests).toHaveLength(1);
  });

  it("switched off during a capture: the frames are not sent", async () => {
    let captured!: (frames: Frame[]) => void;
    const s = setup({ captureFrames: vi.fn(() => new Promise<Frame[]>((resolve) => (captured = resolve))) });
    await tick();
    s.setEnabled(false);
    captured([frame]);
    await vi.advanceTimersByTimeAsync(0);
    expect(s.requests).toHaveLength(0);
  });

  it("switched off during a request: it is aborted and its answer neither shown nor spoken", async () => {
    const s = setup();
    await tick();
    s.setEnabled(false);
    expect(s.requests[0].signal.aborted).toBe(true);
    s.requests[0].answer({ didRespond: true, text: "late", audio });
    await vi.advanceTimersByTimeAsync(0);
    expect(s.appended).toEqual([]);
    expect(s.spoken).toEqual([]);
    expect(warn).not.toHaveBeenCalled();
  });
});
