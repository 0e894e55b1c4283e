import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { backendRequests, clearDevstackLogAndScripts, scriptNext, startDevstackSession, type LoggedRequest } from "../testing/devstack-control";
import { openTranscribeStream } from "./transcribe-stream";

const STREAM_PATH = "/api/transcribe/stream";
const FINALIZE = '{"type":"finalize"}';

let token = "";
const getToken = async () => token;

// Records the sockets the client opens so that a test can wait until one has seen its close.
const sockets: WebSocket[] = [];
const PlatformWebSocket = globalThis.WebSocket;

function lastSocketReaches(state: number): Promise<void> {
  return vi.waitFor(() => expect(sockets.at(-1)?.readyState).toBe(state));
}

async function onlyStream(): Promise<LoggedRequest> {
  const requests = await backendRequests(STREAM_PATH);
  expect(requests).toHaveLength(1);
  return requests[0];
}

/** Binary messages as byte counts, text messages as they were sent. */
async function receivedMessages(): Promise<(number | string | undefined)[]> {
  return ((await onlyStream()).stream?.messages ?? []).map((m) => (m.type === "binary" ? m.bytes : m.text));
}

const samples = (count: number) => new Float32Array(count).fill(0.25);

beforeAll(async () => {
  ({ token } = await startDevstackSession("/some/prefix"));
  globalThis.WebSocket = class extends PlatformWebSocket {
    constructor(...args: ConstructorParameters<typeof WebSocket>) {
      super(...args);
      sockets.push(this);
    }
  };
});

afterAll(() => {
  globalThis.WebSocket = PlatformWebSocket;
});

beforeEach(async () => {
  sockets.length = 0;
  await clearDevstackLogAndScripts();
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe("streaming transcription", () => {
  it("sends audio kept from before the open first and in order, then finalize, and joins the transcript pieces", async () => {
    await scriptNext("stream", {
      messages: [
        "not json",
        { type: "transcript", text: "こん" },
        { type: "partial", text: "x" },
        { binary: 8 },
        { type: "transcript", text: "" },
        { type: "transcript", text: "にちは" },
      ],
    });
    const info = vi.spyOn(console, "info").mockImplementation(() => {});
    const stream = openTranscribeStream(getToken);
    stream.sendAudio(samples(512));
    stream.sendAudio(samples(256));
    stream.sendAudio(samples(128));
    const transcript = stream.finish();
    stream.sendAudio(samples(64));

    await expect(transcript).resolves.toBe("こんにちは");
    expect(await receivedMessages()).toEqual([1024, 512, 256, FINALIZE]);
    const request = await onlyStream();
    expect(request.query).toEqual({ token });
    expect(info.mock.calls.map((args) => args[0])).toEqual([expect.stringMatching(/^\[timing\] transcribe\.stream\.total \d+ms$/)]);
  });

  it("sends audio and finalize at once after the socket opened, and may yield an empty transcript", async () => {
    await scriptNext("stream", { transcripts: [] });
    const stream = openTranscribeStream(getToken);
    stream.sendAudio(samples(100));
    await lastSocketReaches(WebSocket.OPEN);
    stream.sendAudio(samples(10));
    await expect(stream.finish()).resolves.toBe("");
    expect(await receivedMessages()).toEqual([200, 20, FINALIZE]);
  });

  it.each([
    {
      what: "a normal close before finish",
      step: { closeBeforeFinalize: { afterBytes: 1, code: 1000 } },
      closesBeforeFinish: true,
      message: "stream closed unexpectedly (code=1000)",
    },
    {
      what: "a close with another code, with its reason",
      step: { transcripts: ["途中"], closeCode: 4000, closeReason: "quota exceeded" },
      closesBeforeFinish: false,
      message: "stream closed unexpectedly (code=4000, quota exceeded)",
    },
    {
      what: "a refused connection",
      step: { reject: { status: 503, error: "busy" } },
      closesBeforeFinish: false,
      message: "stream connection error",
    },
  ])("fails on $what", async ({ step, closesBeforeFinish, message }) => {
    await scriptNext("stream", step);
    const stream = openTranscribeStream(getToken);
    stream.sendAudio(samples(16));
    if (closesBeforeFinish) await lastSocketReaches(WebSocket.CLOSED);
    await expect(stream.finish()).rejects.toThrow(new Error(message));
  });

  it("fails without a session and opens no socket", async () => {
    const stream = openTranscribeStream(async () => null);
    await expect(stream.finish()).rejects.toThrow(new Error("認証セッションがありません。"));
    expect(sockets).toEqual([]);
    expect(await backendRequests(STREAM_PATH)).toEqual([]);
  });

  it("opens no socket when aborted while the token is being obtained", async () => {
    let handOverToken: (value: string) => void = () => {};
    const stream = openTranscribeStream(() => new Promise((resolve) => (handOverToken = resolve)));
    stream.abort();
    handOverToken(token);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(sockets).toEqual([]);
    await expect(stream.finish()).rejects.toThrow(new Error("stream aborted"));
  });

  it("fails with a timeout when the server does not close within 5000 ms of finish, and closes the socket", async () => {
    await scriptNext("stream", { stall: true });
    const stream = openTranscribeStream(getToken);
    stream.sendAudio(samples(16));
    const finishedAt = performance.now();
    await expect(stream.finish()).rejects.toThrow(new Error("stream finish timeout"));
    expect(performance.now() - finishedAt).toBeGreaterThanOrEqual(4900);
    await vi.waitFor(async () => expect((await onlyStream()).stream?.close?.by).toBe("client"));
  });

  it('fails a pending finish, and every later one, with "stream aborted" and closes the socket', async () => {
    await scriptNext("stream", { stall: true });
    const stream = openTranscribeStream(getToken);
    stream.sendAudio(samples(16));
    const transcript = stream.finish();
    await vi.waitFor(async () => expect(await receivedMessages()).toEqual([32, FINALIZE]));
    stream.abort();
    await expect(transcript).rejects.toThrow(new Error("stream aborted"));
    await expect(stream.finish()).rejects.toThrow(new Error("stream aborted"));
    await vi.waitFor(async () => expect((await onlyStream()).stream?.close?.by).toBe("client"));
  });
});
