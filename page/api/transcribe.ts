import { callBackend } from "./backend-request";
import type { TokenGetter } from "./token";

export interface TranscriptionResult {
  text: string;
}

export function transcribe(getToken: TokenGetter, wav: Blob, signal?: AbortSignal): Promise<TranscriptionResult> {
  const form = new FormData();
  form.append("audio", wav, "voice.wav");
  return callBackend(getToken, { method: "POST", path: "/api/transcribe", body: form, signal }, "transcribe failed: ");
}
