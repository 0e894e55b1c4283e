import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Reply, ReplyAudio } from "../api";
import type { Frame } from "../bridge/capture";
import { AbortSlot } from "../turn-taking/abort-slot";
import { useConversationStore } from "./conversation-store";
import { createManualSend, NO_FRAMES_TEXT } from "./manual-send";

interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}
function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

const frame = (n: number): Frame => ({ imageBytes: new Uint8Array([n]), mimeType: "image/jpeg", capturedAt: "" });
const audio: ReplyAudio = { audioBase64: "UklGRg==", audioMimeType: "audio/wav", text: "spoken" };
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function setup() {
  const slot = new AbortSlot();
  const captures: Deferred<Frame[]>[] = [];
  const requests: { text: string; frames: Frame[]; synthesizeAudio: boolean; signal: AbortSignal; reply: Deferred<Reply> }[] = [];
  const spoken: ReplyAudio[] = [];
  let speech = true;
  const deps = {
    slot,
    getToken: async () => "token",
    conversation: () => useConversationStore.getState(),
    captureFrames: vi.fn(() => {
      const capture = deferred<Frame[]>();
      captures.push(capture);
      return capture.promise;
    }),
    respondManual: vi.fn((_getToken, frames: Frame[], text: string, synthesizeAudio: boolean, signal: AbortSignal) => {
      const reply = deferred<Reply>();
      requests.push({ text, frames, synthesizeAudio, signal, reply });
      return reply.promise;
    }),
    wantsSpeech: () => speech,
    speakReply: (played: ReplyAudio) => void spoken.push(played),
    userSends: vi.fn(),
    startTimingLog: () => ({ step: vi.fn(), total: vi.fn() }),
  };
  const chat = createManualSend(deps);
  const state = () => useConversationStore.getState();
  const lines = () => state().messages.map((message) => `${message.role}:${message.kind}:${message.text}`);
  return { chat, deps, slot, captures, requests, spoken, state, lines, muted: () => (speech = false) };
}

let errors: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  useConversationStore.setState({ messages: [], sendStatus: "idle" });
  errors = vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => errors.mockRestore());

describe("manual send", () => {
  it("sends the text with a fresh frame, shows the reply and speaks its audio", async () => {
    const { chat, deps, captures, requests, spoken, state, lines } = setup();
    chat.send("こんにちは");
    expect(deps.userSends).toHaveBeenCalledOnce();
    expect(state().sendStatus).toBe("sending");
    expect(lines()).toEqual(["user:manual:こんにちは"]);

    captures[0].resolve([frame(1)]);
    await settle();
    expect(requests[0]).toMatchObject({ text: "こんにちは", frames: [frame(1)], synthesizeAudio: true });
    requests[0].reply.resolve({ text: "やあ", audio });
    await settle();
    expect(lines()).toEqual(["user:manual:こんにちは", "assistant:manual:やあ"]);
    expect(spoken).toEqual([audio]);
    expect(state().sendStatus).toBe("done");

    // The text was sent: there is nothing to retry.
    chat.retry();
    expect(captures).toHaveLength(1);
  });

  it.each([
    ["the audio's text stands in for a missing text", { text: null, audio }, ["assistant:manual:spoken"], 1],
    ["an empty text shows nothing but speaks", { text: "", audio }, [], 1],
    ["nothing at all adds nothing", {}, [], 0],
  ])("a reply: %s", async (_name, reply, shown, spokenCount) => {
    const { chat, captures, requests, spoken, state, lines } = setup();
    chat.send("hi");
    captures[0].resolve([frame(1)]);
    await settle();
    requests[0].reply.resolve(reply as Reply);
    await settle();
    expect(lines().slice(1)).toEqual(shown);
    expect(spoken).toHaveLength(spokenCount);
    expect(state().sendStatus).toBe("done");
  });

  it("asks for no speech when the settings say so", async () => {
    const { chat, captures, requests, muted } = setup();
    muted();
    chat.send("hi");
    captures[0].resolve([frame(1)]);
    await settle();
    expect(requests[0].synthesizeAudio).toBe(false);
  });

  it.each([
    ["no frame came back", async (s: ReturnType<typeof setup>) => s.captures[0].resolve([]), NO_FRAMES_TEXT],
    ["capture failed", async (s: ReturnType<typeof setup>) => s.captures[0].reject(new Error("capture refused")), "capture refused"],
    [
      "the backend failed",
      async (s: ReturnType<typeof setup>) => {
        s.captures[0].resolve([frame(1)]);
        await settle();
        s.requests[0].reply.reject(new Error("respond failed: 502"));
      },
      "respond failed: 502",
    ],
  ])("a failure (%s) shows the error bar; retry sends the same text again with a new frame", async (_name, fail, logged) => {
    const s = setup();
    s.chat.send("また");
    await fail(s);
    await settle();
    expect(s.state().sendStatus).toBe("error");
    expect(errors).toHaveBeenCalledWith("[chat] manual send failed", expect.objectContaining({ message: logged }));
    expect(s.slot.isVacant()).toBe(true);

    s.chat.retry();
    expect(s.state().sendStatus).toBe("sending");
    expect(s.lines()).toEqual(["user:manual:また", "user:manual:また"]);
    expect(s.captures).toHaveLength(2);
    s.captures[1].resolve([frame(2)]);
    await settle();
    expect(s.requests.at(-1)).toMatchObject({ text: "また", frames: [frame(2)] });
    s.requests.at(-1)!.reply.resolve({ text: "ok" });
    await settle();
    expect(s.state().sendStatus).toBe("done");
  });

  it("a new send aborts the one in flight: only the newer one is answered, and the status stays sending", async () => {
    const { chat, captures, requests, spoken, state, lines } = setup();
    chat.send("first");
    captures[0].resolve([frame(1)]);
    await settle();
    chat.send("second");
    expect(requests[0].signal.aborted).toBe(true);
    // The aborted request answers anyway (or fails): neither is reported.
    requests[0].reply.resolve({ text: "to first", audio });
    await settle();
    expect(state().sendStatus).toBe("sending");
    expect(errors).not.toHaveBeenCalled();

    chat.retry(); // in flight: nothing
    expect(captures).toHaveLength(2);
    captures[1].resolve([frame(2)]);
    await settle();
    requests[1].reply.resolve({ text: "to second", audio });
    await settle();
    expect(lines()).toEqual(["user:manual:first", "user:manual:second", "assistant:manual:to second"]);
    expect(spoken).toHaveLength(1);
    expect(state().sendStatus).toBe("done");
  });

  it("a replaced send whose step returns after the newer send failed leaves the error bar", async () => {
    const { chat, captures, requests, state } = setup();
    chat.send("first");
    captures[0].resolve([frame(1)]);
    await settle();
    chat.send("second");
    captures[1].resolve([]);
    await settle();
    expect(state().sendStatus).toBe("error");

    requests[0].reply.reject(new DOMException("aborted", "AbortError"));
    await settle();
    expect(state().sendStatus).toBe("error");
  });

  it("an abort from outside (a character change) ends the send silently in idle", async () => {
    const { chat, slot, captures, requests, state, lines } = setup();
    chat.send("hi");
    captures[0].resolve([frame(1)]);
    await settle();
    slot.abort();
    requests[0].reply.reject(new DOMException("aborted", "AbortError"));
    await settle();
    expect(state().sendStatus).toBe("idle");
    expect(lines()).toEqual(["user:manual:hi"]);
    expect(errors).not.toHaveBeenCalled();
  });
});
