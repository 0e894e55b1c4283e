// The backend routes with a real HTTP client (undici) and a real WebSocket client (ws).
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { FormData } from "undici";
import WebSocket from "ws";
import { startTestStack, until, wavFile, type TestStack } from "./helpers.ts";

let t: TestStack;
let token: string;

beforeAll(async () => {
  t = await startTestStack();
});
afterAll(() => t.close());
beforeEach(async () => {
  await t.control("POST", "/reset");
  token = (await t.control("POST", "/tokens", { email: "demo@velka.local" })).body.access_token;
});

const api = (path: string) => `${t.stack.urls.backend}${path}`;
const auth = () => ({ authorization: `Bearer ${token}` });

function replyForm(frames: { bytes: Buffer; type: string }[], text: string | null, synthesize: boolean): FormData {
  const form = new FormData();
  frames.forEach((f, i) => form.append("screenImage", new Blob([f.bytes], { type: f.type }), `screen-${i}.jpg`));
  if (text !== null) form.append("text", text);
  form.append("synthesizeAudio", String(synthesize));
  return form;
}

async function lastRequest(path: string) {
  return (await t.control("GET", `/requests?service=backend&path=${encodeURIComponent(path)}`)).body.at(-1);
}

interface StreamResult {
  messages: unknown[];
  code: number;
  reason: string;
}

/** Opens the stream as the page does, sends the blocks, then (optionally) finalize; resolves on close. */
function runStream(blocks: Buffer[], finalize = true, streamToken = token): Promise<StreamResult> {
  const url = `${api("/api/transcribe/stream").replace(/^https:/, "wss:")}?token=${encodeURIComponent(streamToken)}`;
  const ws = new WebSocket(url, { ca: t.cert.certPem });
  const messages: unknown[] = [];
  ws.on("open", () => {
    for (const block of blocks) ws.send(block);
    if (finalize) ws.send(JSON.stringify({ type: "finalize" }));
  });
  ws.on("message", (data, isBinary) => messages.push(isBinary ? { binary: (data as Buffer).length } : JSON.parse((data as Buffer).toString())));
  return new Promise((resolve, reject) => {
    ws.on("unexpected-response", (_req, res) => reject(Object.assign(new Error(`HTTP ${res.statusCode}`), { status: res.statusCode })));
    ws.on("error", () => {
      // The close event reports what happened.
    });
    ws.on("close", (code, reason) => resolve({ messages, code, reason: reason.toString() }));
  });
}

describe("token check", () => {
  it("accepts the auth service's tokens and refuses missing, forged and expired ones with a JSON error", async () => {
    const ok = await t.fetch(api("/api/settings"), { headers: auth() });
    expect(ok.status).toBe(200);
    expect(await ok.json()).toEqual({ proactiveEnabled: true, characterType: "kaede" });

    const missing = await t.fetch(api("/api/settings"));
    expect(missing.status).toBe(401);
    expect(await missing.json()).toEqual({ error: "missing bearer token" });

    const forged = token.slice(0, -4) + (token.endsWith("AAAA") ? "BBBB" : "AAAA");
    const bad = await t.fetch(api("/api/settings"), { headers: { authorization: `Bearer ${forged}` } });
    expect(bad.status).toBe(401);
    expect((await bad.json()).error).toMatch(/^invalid access token/);

    const expiredToken = (await t.control("POST", "/tokens", { expiresInSeconds: -5 })).body.access_token;
    const expired = await t.fetch(api("/api/respond/manual"), {
      method: "POST",
      headers: { authorization: `Bearer ${expiredToken}` },
      body: replyForm([], "hi", false),
    });
    expect(expired.status).toBe(401);
    expect(await expired.json()).toEqual({ error: "access token expired" });
    expect((await lastRequest("/api/respond/manual")).auth).toBe("expired");

    await expect(runStream([], true, "not-a-token")).rejects.toMatchObject({ status: 401 });
  });
});

describe("replies", () => {
  it("logs the multipart parts as sent and answers a deterministic reply", async () => {
    const png = Buffer.from("89504e470d0a1a0a0000000d49484452", "hex");
    const frames = [
      { bytes: Buffer.concat([png, Buffer.alloc(100)]), type: "image/png" },
      { bytes: Buffer.concat([png, Buffer.alloc(250)]), type: "image/png" },
    ];
    const response = await t.fetch(api("/api/respond/manual"), {
      method: "POST",
      headers: { ...auth(), origin: "velka://app" },
      body: replyForm(frames, "こんにちは", false),
    });
    expect(response.status).toBe(200);
    expect(response.headers.get("access-control-allow-origin")).toBe("velka://app");
    const reply = await response.json();
    expect(reply).toEqual({ text: "「こんにちは」、ちゃんと きこえたよ。がめんを 2まい みたよ。" });

    const logged = await lastRequest("/api/respond/manual");
    expect(logged.headers["content-type"]).toMatch(/^multipart\/form-data; boundary=/);
    expect(logged.multipart.parts).toEqual([
      { name: "screenImage", filename: "screen-0.jpg", contentType: "image/png", size: 116 },
      { name: "screenImage", filename: "screen-1.jpg", contentType: "image/png", size: 266 },
      { name: "text", filename: null, contentType: "text/plain", size: 15, value: "こんにちは" },
      { name: "synthesizeAudio", filename: null, contentType: "text/plain", size: 5, value: "false" },
    ]);

    const proactive = await t.fetch(api("/api/respond/proactive"), { method: "POST", headers: auth(), body: replyForm([], null, true) });
    const quiet = await proactive.json();
    expect(quiet.didRespond).toBe(false);
    expect(quiet.text).toBeUndefined();
    expect(quiet.audio).toBeUndefined();
    expect((await lastRequest("/api/respond/proactive")).multipart.parts.map((p: { name: string }) => p.name)).toEqual(["synthesizeAudio"]);
  });

  it("carries real espeak-ng speech as Base64 WAV when synthesizeAudio is true", async () => {
    const reply = await (await t.fetch(api("/api/respond/manual"), { method: "POST", headers: auth(), body: replyForm([], "おはよう", true) })).json();
    expect(reply.audio.audioMimeType).toBe("audio/wav");
    expect(reply.audio.text).toBe(reply.text);
    const wav = Buffer.from(reply.audio.audioBase64, "base64");
    expect(wav.toString("ascii", 0, 4)).toBe("RIFF");
    expect(wav.toString("ascii", 8, 12)).toBe("WAVE");
    expect(wav.readUInt32LE(4)).toBe(wav.length - 8);
    expect(wav.length).toBeGreaterThan(8000);
  });

  it("answers scripted steps in order: audio only, HTTP errors with JSON or HTML, delays, dropped connections", async () => {
    await t.control("POST", "/scripts/proactive", { didRespond: true, text: null, audio: "speech", audioText: "ねえねえ", proactiveJudge: { why: "test" } });
    await t.control("POST", "/scripts/manual", [
      { status: 401, error: "セッションが切れました" },
      { status: 502, html: "<html><body>Bad Gateway</body></html>" },
      { delayMs: 300, text: "おそくなった", audio: "none" },
      { drop: true },
    ]);

    const proactive = await (await t.fetch(api("/api/respond/proactive"), { method: "POST", headers: auth(), body: replyForm([], null, false) })).json();
    expect(proactive).toMatchObject({ didRespond: true, proactiveJudge: { why: "test" }, audio: { audioMimeType: "audio/wav", text: "ねえねえ" } });
    expect("text" in proactive).toBe(false);

    const send = () => t.fetch(api("/api/respond/manual"), { method: "POST", headers: auth(), body: replyForm([], "テスト", true) });
    const unauthorized = await send();
    expect(unauthorized.status).toBe(401);
    expect(await unauthorized.json()).toEqual({ error: "セッションが切れました" });
    const gateway = await send();
    expect(gateway.status).toBe(502);
    expect(gateway.headers.get("content-type")).toMatch(/^text\/html/);
    const started = Date.now();
    const slow = await send();
    expect(Date.now() - started).toBeGreaterThanOrEqual(280);
    expect(await slow.json()).toEqual({ text: "おそくなった" });
    await expect(send()).rejects.toThrow();
    expect((await lastRequest("/api/respond/manual")).dropped).toBe(true);
    // Queue used up: the default answer again.
    expect((await (await send()).json()).text).toContain("テスト");
  });
});

describe("transcription", () => {
  it("transcribes the voice.wav part", async () => {
    const form = new FormData();
    form.append("audio", new Blob([wavFile(16000)], { type: "audio/wav" }), "voice.wav");
    const response = await t.fetch(api("/api/transcribe"), { method: "POST", headers: auth(), body: form });
    expect(await response.json()).toEqual({ text: "こんにちは（1.0びょう）" });
    const logged = await lastRequest("/api/transcribe");
    expect(logged.multipart.parts).toEqual([{ name: "audio", filename: "voice.wav", contentType: "audio/wav", size: 32044 }]);
    expect(logged.wav).toMatchObject({ sampleRate: 16000, channels: 1, bitsPerSample: 16, durationMs: 1000 });
  });

  it("streams: PCM frames, finalize, transcript messages, close 1000; the log has the byte counts", async () => {
    const result = await runStream([Buffer.alloc(3200), Buffer.alloc(3200), Buffer.alloc(9600)]);
    expect(result.code).toBe(1000);
    expect(result.messages).toEqual([{ type: "transcript", text: "こんにちは（0.5びょう）" }]);
    const stream = (await lastRequest("/api/transcribe/stream")).stream;
    expect(stream.messages.map((m: { type: string; bytes?: number; text?: string }) => m.bytes ?? m.text)).toEqual([3200, 3200, 9600, '{"type":"finalize"}']);
    expect(stream).toMatchObject({ pcmBytes: 16000, binaryMessages: 3, finalized: true, close: { code: 1000, by: "server" } });
  });

  it("streams scripted pieces, close codes, early closes and refusals", async () => {
    await t.control("POST", "/scripts/stream", [
      { transcripts: ["こんにち", "は"], pieceDelayMs: 20 },
      { messages: ["not json", { type: "partial", text: "x" }, { type: "transcript", text: "ok" }], closeCode: 4001, closeReason: "scripted" },
      { closeBeforeFinalize: { afterBytes: 100, code: 1000 } },
      { reject: { status: 503, error: "busy" } },
    ]);
    const pieces = await runStream([Buffer.alloc(640)]);
    expect(pieces.messages).toEqual([
      { type: "transcript", text: "こんにち" },
      { type: "transcript", text: "は" },
    ]);
    expect(pieces.code).toBe(1000);

    const odd = new Promise<StreamResult>((resolve) => {
      const url = `${api("/api/transcribe/stream").replace(/^https:/, "wss:")}?token=${token}`;
      const ws = new WebSocket(url, { ca: t.cert.certPem });
      const messages: unknown[] = [];
      ws.on("open", () => ws.send(JSON.stringify({ type: "finalize" })));
      ws.on("message", (data) => messages.push((data as Buffer).toString()));
      ws.on("close", (code, reason) => resolve({ messages, code, reason: reason.toString() }));
    });
    expect(await odd).toEqual({ messages: ["not json", '{"type":"partial","text":"x"}', '{"type":"transcript","text":"ok"}'], code: 4001, reason: "scripted" });

    const early = await runStream([Buffer.alloc(320)], false);
    expect(early.code).toBe(1000);
    expect((await lastRequest("/api/transcribe/stream")).stream).toMatchObject({ finalized: false, close: { code: 1000, by: "server" } });

    await expect(runStream([])).rejects.toMatchObject({ status: 503 });
  });
});

describe("settings and bad input", () => {
  it("keeps settings per user and validates changes", async () => {
    const patch = (body: string, bearer = token) =>
      t.fetch(api("/api/settings"), { method: "PATCH", headers: { authorization: `Bearer ${bearer}`, "content-type": "application/json" }, body });
    expect(await (await patch('{"characterType":"haru"}')).json()).toEqual({ proactiveEnabled: true, characterType: "haru" });
    expect(await (await patch('{"proactiveEnabled":false}')).json()).toEqual({ proactiveEnabled: false, characterType: "haru" });
    expect((await patch('{"characterType":"nobody"}')).status).toBe(400);
    expect(await (await patch("{oops")).json()).toEqual({ error: "invalid JSON body" });

    await t.control("POST", "/users", { email: "other@example.com", password: "secret-pass" });
    const other = (await t.control("POST", "/tokens", { email: "other@example.com" })).body.access_token;
    const theirs = await t.fetch(api("/api/settings"), { headers: { authorization: `Bearer ${other}` } });
    expect(await theirs.json()).toEqual({ proactiveEnabled: true, characterType: "kaede" });

    // A scripted failure does not apply the change.
    await t.control("POST", "/scripts/settings-patch", { status: 500, error: "db down" });
    expect((await patch('{"characterType":"mao"}')).status).toBe(500);
    expect((await t.control("GET", "/settings")).body.characterType).toBe("haru");
  });

  it("answers malformed bodies with 4xx JSON errors and keeps serving", async () => {
    const garbage = await t.fetch(api("/api/respond/manual"), {
      method: "POST",
      headers: { ...auth(), "content-type": "multipart/form-data; boundary=xyz" },
      body: '--xyz\r\nContent-Disposition: form-data; name="text"\r\n\r\nunterminated',
    });
    expect(garbage.status).toBe(400);
    expect((await garbage.json()).error).toMatch(/multipart/);
    const noMultipart = await t.fetch(api("/api/transcribe"), { method: "POST", headers: { ...auth(), "content-type": "application/json" }, body: "{}" });
    expect(noMultipart.status).toBe(400);
    const notWav = new FormData();
    notWav.append("audio", new Blob([Buffer.from("hello")], { type: "audio/wav" }), "voice.wav");
    expect((await t.fetch(api("/api/transcribe"), { method: "POST", headers: auth(), body: notWav })).status).toBe(400);
    const noText = await t.fetch(api("/api/respond/manual"), { method: "POST", headers: auth(), body: replyForm([], null, false) });
    expect(await noText.json()).toEqual({ error: "text is required" });
    expect((await t.fetch(api("/api/nothing"), { headers: auth() })).status).toBe(404);
    expect((await t.fetch(api("/api/settings"), { headers: auth() })).status).toBe(200);
  });
});

describe("stalls", () => {
  it("holds a stalled request open until the client gives up", async () => {
    await t.control("POST", "/scripts/transcribe", { stall: true });
    const form = new FormData();
    form.append("audio", new Blob([wavFile(160)], { type: "audio/wav" }), "voice.wav");
    await expect(t.fetch(api("/api/transcribe"), { method: "POST", headers: auth(), body: form, signal: AbortSignal.timeout(400) })).rejects.toThrow();
    const logged = await until<{ stalled?: boolean }>((resolve) => void lastRequest("/api/transcribe").then(resolve), 2000, "log");
    expect(logged.stalled).toBe(true);
  });
});

describe("update files", () => {
  async function putArchive(query: string, bytes: Buffer) {
    const response = await fetch(`${t.stack.urls.control}/updates/app.tar.gz${query}`, { method: "PUT", body: new Uint8Array(bytes) });
    return { status: response.status, body: await response.json() };
  }

  it("serves the published manifest, and the default again after a reset", async () => {
    const manifest = { version: "9.9.9", platforms: { "linux-x86_64": { url: "u", signature: "s" } } };
    expect((await t.control("PUT", "/updates/latest.json", manifest)).status).toBe(200);
    expect(await (await t.fetch(api("/updates/latest.json"))).json()).toEqual(manifest);
    await t.control("POST", "/reset");
    expect((await (await t.fetch(api("/updates/latest.json"))).json()).version).toBe("0.0.0");
    expect((await t.fetch(api("/updates/app.tar.gz"))).status).toBe(404);
  });

  it.each([
    ["length", (r: Response, size: number) => expect(r.headers.get("content-length")).toBe(String(size))],
    ["chunked", (r: Response) => expect(r.headers.get("content-length")).toBeNull()],
    ["gzip", (r: Response, size: number) => expect(Number(r.headers.get("content-length"))).toBeLessThan(size)],
  ])("delivers an archive %s", async (delivery, checkHeaders) => {
    const bytes = Buffer.alloc(200_000, 7);
    expect((await putArchive(`?delivery=${delivery}`, bytes)).body).toEqual({ name: "app.tar.gz", size: bytes.length, delivery });
    const response = await t.fetch(api("/updates/app.tar.gz"));
    checkHeaders(response as unknown as Response, bytes.length);
    expect(Buffer.from(await response.arrayBuffer()).equals(bytes)).toBe(true);
  });

  it("refuses unknown deliveries and pauses", async () => {
    expect((await putArchive("?delivery=carrier-pigeon", Buffer.from("x"))).status).toBe(400);
    expect((await putArchive("?chunkDelayMs=-1", Buffer.from("x"))).status).toBe(400);
  });
});
