import { backendSocketUrl } from "./backend-url";
import { toPcm16Block } from "./pcm";
import type { TokenGetter } from "./token";

export interface TranscribeStream {
  /** Sends one block of float samples (mono, 16 kHz); ignored once the stream aborted, failed or is finishing. */
  sendAudio(samples: Float32Array): void;
  /** Ends the audio and yields the joined transcript once the server closes normally. */
  finish(): Promise<string>;
  abort(): void;
}

const STREAM_PATH = "/api/transcribe/stream";
const FINISH_TIMEOUT_MS = 5000;
const NORMAL_CLOSURE = 1000;
const FINALIZE_MESSAGE = JSON.stringify({ type: "finalize" });

export function openTranscribeStream(getToken: TokenGetter): TranscribeStream {
  const createdAt = performance.now();
  const waitingAudio: ArrayBuffer[] = [];
  let socket: WebSocket | null = null;
  let isOpen = false;
  let failure: Error | null = null;
  let aborted = false;
  let finishing: Promise<string> | null = null;
  let settleFinish: { resolve(text: string): void; reject(error: Error): void } | null = null;
  let finishTimer: ReturnType<typeof setTimeout> | undefined;
  let transcript = "";

  const isOver = () => aborted || failure !== null;

  function endFinish(): typeof settleFinish {
    clearTimeout(finishTimer);
    const settle = settleFinish;
    settleFinish = null;
    return settle;
  }

  function fail(error: Error): void {
    if (isOver()) return;
    failure = error;
    endFinish()?.reject(error);
    socket?.close();
  }

  function onOpen(): void {
    isOpen = true;
    for (const block of waitingAudio.splice(0)) socket?.send(block);
    if (finishing) socket?.send(FINALIZE_MESSAGE);
  }

  function onMessage(event: MessageEvent): void {
    if (isOver() || typeof event.data !== "string") return;
    transcript += transcriptPiece(event.data);
  }

  function onClose(event: CloseEvent): void {
    if (isOver()) return;
    if (finishing && event.code === NORMAL_CLOSURE) {
      console.info(`[timing] transcribe.stream.total ${Math.round(performance.now() - createdAt)}ms`);
      endFinish()?.resolve(transcript);
      return;
    }
    const reason = event.reason ? `, ${event.reason}` : "";
    fail(new Error(`stream closed unexpectedly (code=${event.code}${reason})`));
  }

  async function connect(): Promise<void> {
    try {
      const token = await getToken();
      if (isOver()) return;
      if (!token) throw new Error("認証セッションがありません。");
      socket = new WebSocket(backendSocketUrl(STREAM_PATH, token));
      socket.binaryType = "arraybuffer";
      socket.onopen = onOpen;
      socket.onmessage = onMessage;
      socket.onclose = onClose;
      socket.onerror = () => fail(new Error("stream connection error"));
    } catch (error) {
      fail(error instanceof Error ? error : new Error(String(error)));
    }
  }

  void connect();

  return {
    sendAudio(samples) {
      if (isOver() || finishing) return;
      const block = toPcm16Block(samples).buffer;
      if (isOpen) socket?.send(block);
      else waitingAudio.push(block);
    },
    finish() {
      if (failure) return Promise.reject(failure);
      if (aborted) return Promise.reject(new Error("stream aborted"));
      if (!finishing) {
        finishing = new Promise<string>((resolve, reject) => {
          settleFinish = { resolve, reject };
        });
        finishTimer = setTimeout(() => fail(new Error("stream finish timeout")), FINISH_TIMEOUT_MS);
        if (isOpen) socket?.send(FINALIZE_MESSAGE);
      }
      return finishing;
    },
    abort() {
      if (aborted) return;
      aborted = true;
      endFinish()?.reject(new Error("stream aborted"));
      socket?.close();
    },
  };
}

function transcriptPiece(message: string): string {
  let parsed: unknown;
  try {
    parsed = JSON.parse(message);
  } catch {
    return "";
  }
  if (typeof parsed !== "object" || parsed === null) return "";
  const { type, text } = parsed as { type?: unknown; text?: unknown };
  return type === "transcript" && typeof text === "string" ? text : "";
}
