import type { Frame } from "../bridge/capture";
import type { CaptureOptions } from "../bridge/install";

/** Fresh frames of the user's screen; none when the capture bridge is missing. Rejects when capture fails. */
export async function captureScreenFrames(options?: CaptureOptions): Promise<Frame[]> {
  return (await window.neloChatCapture?.frames(options)) ?? [];
}

/** Audio is wanted exactly when the companion is neither muted nor at volume 0. */
export function wantsSpeech({ isMuted, voiceVolume }: { isMuted: boolean; voiceVolume: number }): boolean {
  return !isMuted && voiceVolume > 0;
}
