import type { VoiceState } from "./voice-store";

export type VoiceStatus = "off" | "error" | "speaking" | "transcribing" | "listening";

/** What the voice button shows; the first matching condition wins. */
export function voiceStatus(micEnabled: boolean, state: Pick<VoiceState, "failed" | "captureState" | "transcribingCount">): VoiceStatus {
  if (!micEnabled) return "off";
  if (state.failed) return "error";
  if (state.captureState === "speaking") return "speaking";
  if (state.transcribingCount > 0) return "transcribing";
  return "listening";
}
