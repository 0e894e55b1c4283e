import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Frame } from "../bridge/capture";
import { backendRequests, clearDevstackLogAndScripts, scriptNext, startDevstackSession, type LoggedRequest } from "../testing/devstack-control";
import { respondManual, respondProactive } from "./respond";
import { fetchSettings, updateSettings } from "./settings";
import { transcribe } from "./transcribe";

let token = "";
const getToken = async () => token;

function frame(mimeType: string, size: number): Frame {
  return { imageBytes: new Uint8Array(size).fill(7), mimeType, capturedAt: "2026-01-01T00:00:00.000Z" };
}

function wavOfSilence(samples: number): Blob {
  const view = new DataView(new ArrayBuffer(44 + samples * 2));
  const ascii = (offset: number, text: string) => [...text].forEach((c, i) => view.setUint8(offset + i, c.charCodeAt(0)));
  ascii(0, "RIFF");
  view.setUint32(4, 36 + samples * 2, true);
  ascii(8, "WAVEfmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, 16000, true);
  view.setUint32(28, 32000, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  ascii(36, "data");
  view.setUint32(40, samples * 2, true);
  return new Blob([view.buffer], { type: "audio/wav" });
}

async function onlyRequest(path: string): Promise<LoggedRequest> {
  const requests = await backendRequests(path);
  expect(requests).toHaveLength(1);
  return requests[0];
}

/** Headers the client sets, besides those the HTTP layer adds by itself. */
function clientHeaders(request: LoggedRequest): Record<string, string> {
  const { accept: _accept, "user-agent": _agent, "content-length": _length, ...rest } = request.headers;
  return rest;
}

beforeAll(async () => {
  ({ token } = await startDevstackSession());
});

beforeEach(async () => {
  await clearDevstackLogAndScripts();
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe("reply calls", () => {
  const png = frame("image/png", 300);
  const jpeg = frame("image/jpeg", 200);
  const secondPng = frame("image/png", 100);
  const image = (index: number, contentType: string, size: number) => ({ name: "screenImage", filename: `screen-${index}.jpg`, contentType, size });
  const field = (name: string, value: string) => ({ name, filename: null, value });

  it.each([
    {
      call: () => respondManual(getToken, [], "こんにちは", true),
      path: "/api/respond/manual",
      parts: [field("text", "こんにちは"), field("synthesizeAudio", "true")],
    },
    {
      call: () => respondManual(getToken, [jpeg], "見て", false),
      path: "/api/respond/manual",
      parts: [image(0, "image/jpeg", 200), field("text", "見て"), field("synthesizeAudio", "false")],
    },
    {
      call: () => respondManual(getToken, [png, secondPng], "二枚", false),
      path: "/api/respond/manual",
      parts: [image(0, "image/png", 300), image(1, "image/png", 100), field("text", "二枚"), field("synthesizeAudio", "false")],
    },
    {
      call: () => respondProactive(getToken, [], false),
      path: "/api/respond/proactive",
      parts: [field("synthesizeAudio", "false")],
    },
    {
      call: () => respondProactive(getToken, [png, secondPng], true),
      path: "/api/respond/proactive",
      parts: [image(0, "image/png", 300), image(1, "image/png", 100), field("synthesizeAudio", "true")],
    },
  ])("$path with $parts.length parts sends them in order, authorised by the token only", async ({ call, path, parts }) => {
    await call();
    const request = await onlyRequest(path);
    expect(request.method).toBe("POST");
    expect(request.multipart?.parts).toEqual(parts.map((part) => expect.objectContaining(part)));
    const { authorization, "content-type": contentType, ...others } = clientHeaders(request);
    expect(authorization).toBe(`Bearer ${token}`);
    expect(contentType).toMatch(/^multipart\/form-data; ?boundary=/);
    expect(others).toEqual({});
  });

  it("hands the reply body back unchanged and logs each step's time under one identifier", async () => {
    const body = { text: null, audio: { audioBase64: "UklGRg==", text: "声だけ" }, didRespond: true, proactiveJudge: { score: 0.9 }, extra: [1] };
    await scriptNext("proactive", { json: body });
    const info = vi.spyOn(console, "info").mockImplementation(() => {});
    await expect(respondProactive(getToken, [png], true)).resolves.toEqual(body);
    const lines = info.mock.calls.map((args) => String(args[0]));
    const id = lines[0]?.slice("[timing:".length, "[timing:".length + 8);
    expect(lines).toHaveLength(5);
    ["respond.getToken", "respond.buildFormData", "respond.fetch./api/respond/proactive", "respond.parseJson", "respond.total"].forEach((label, i) => {
      expect(lines[i]).toMatch(new RegExp(`^\\[timing:${id}\\] ${label.replace(/\./g, "\\.")} \\d+ms$`));
    });
    expect(id).toMatch(/^[0-9a-f]{8}$/);
  });
});

describe("failures", () => {
  const manual = () => respondManual(getToken, [], "やあ", false);

  it.each([
    { endpoint: "manual", step: { status: 401, error: "トークンの期限が切れています" }, call: manual, message: "トークンの期限が切れています" },
    { endpoint: "manual", step: { status: 502, html: "<html><body>Bad Gateway</body></html>" }, call: manual, message: "respond failed: 502" },
    {
      endpoint: "proactive",
      step: { status: 500, json: { message: "no error member" } },
      call: () => respondProactive(getToken, [], false),
      message: "respond failed: 500",
    },
    {
      endpoint: "transcribe",
      step: { status: 503, html: "<p>down</p>" },
      call: () => transcribe(getToken, wavOfSilence(160)),
      message: "transcribe failed: 503",
    },
    { endpoint: "settings-get", step: { status: 500, json: { error: 42 } }, call: () => fetchSettings(getToken), message: "settings fetch failed: 500" },
    {
      endpoint: "settings-patch",
      step: { status: 400, error: "unknown setting" },
      call: () => updateSettings(getToken, { proactiveEnabled: false }),
      message: "unknown setting",
    },
  ])("$endpoint answering $step.status fails with $message", async ({ endpoint, step, call, message }) => {
    await scriptNext(endpoint, step);
    await expect(call()).rejects.toThrow(new Error(message));
  });

  it("logs the request time of a failed reply but no parse or total", async () => {
    await scriptNext("manual", { status: 502, html: "<html></html>" });
    const info = vi.spyOn(console, "info").mockImplementation(() => {});
    await expect(manual()).rejects.toThrow("respond failed: 502");
    expect(
      info.mock.calls.map((args) =>
        String(args[0])
          .replace(/^\[timing:\w{8}\] /, "")
          .replace(/ \d+ms$/, ""),
      ),
    ).toEqual(["respond.getToken", "respond.buildFormData", "respond.fetch./api/respond/manual"]);
  });

  it("surfaces a dropped connection as the HTTP layer's own error", async () => {
    await scriptNext("manual", { drop: true });
    await expect(manual()).rejects.toBeInstanceOf(TypeError);
  });

  it("fails before any request without a session, and with the getter's own failure", async () => {
    const noSession = "認証セッションがありません。サインインし直してください。";
    const signedOut = async () => null;
    await expect(respondManual(signedOut, [], "やあ", false)).rejects.toThrow(new Error(noSession));
    await expect(respondProactive(signedOut, [], false)).rejects.toThrow(new Error(noSession));
    await expect(transcribe(signedOut, wavOfSilence(1))).rejects.toThrow(new Error(noSession));
    await expect(fetchSettings(signedOut)).rejects.toThrow(new Error(noSession));
    await expect(updateSettings(signedOut, { characterType: "mao" })).rejects.toThrow(new Error(noSession));
    const refreshFailure = new Error("refresh token revoked");
    await expect(fetchSettings(() => Promise.reject(refreshFailure))).rejects.toBe(refreshFailure);
    expect(await backendRequests("")).toEqual([]);
  });

  it("aborts a request in flight with the platform's abort error", async () => {
    await scriptNext("manual", { delayMs: 30000 });
    const controller = new AbortController();
    const reply = respondManual(getToken, [], "やあ", false, controller.signal);
    await vi.waitFor(async () => expect(await backendRequests("/api/respond/manual")).toHaveLength(1));
    controller.abort();
    await expect(reply).rejects.toMatchObject({ name: "AbortError" });
    await vi.waitFor(async () => expect((await onlyRequest("/api/respond/manual")).aborted).toBe(true));
  });
});

describe("transcription and settings", () => {
  it("uploads the recording as voice.wav in the part audio", async () => {
    await scriptNext("transcribe", { text: "テストです" });
    await expect(transcribe(getToken, wavOfSilence(1600))).resolves.toEqual({ text: "テストです" });
    const request = await onlyRequest("/api/transcribe");
    expect(request.multipart?.parts).toEqual([expect.objectContaining({ name: "audio", filename: "voice.wav", contentType: "audio/wav", size: 44 + 3200 })]);
  });

  it("resolves against the origin when the base URL has a path prefix, and patches only the change as JSON", async () => {
    ({ token } = await startDevstackSession("/prefix/v1/"));
    await expect(fetchSettings(getToken)).resolves.toEqual({ proactiveEnabled: true, characterType: "kaede" });
    await updateSettings(getToken, { characterType: "mao" });
    await expect(fetchSettings(getToken)).resolves.toEqual({ proactiveEnabled: true, characterType: "mao" });

    const requests = await backendRequests("/api/settings");
    expect(requests.map((r) => `${r.method} ${r.path}`)).toEqual(["GET /api/settings", "PATCH /api/settings", "GET /api/settings"]);
    expect(await backendRequests("/prefix/v1/api/settings")).toEqual([]);
    expect(clientHeaders(requests[0])).toEqual({ authorization: `Bearer ${token}` });
    expect(clientHeaders(requests[1])).toEqual({ authorization: `Bearer ${token}`, "content-type": "application/json" });
    expect(requests[1].json).toEqual({ characterType: "mao" });
  });
});
