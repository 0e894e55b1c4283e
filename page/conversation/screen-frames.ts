import type { Frame } from "../bridge/capture";
import { captureBridge, type CaptureOptions } from "../bridge/host-client";

/** Fresh frames of the user's screen; none when the capture bridge is missing. Rejects when capture fails. */
export async function captureScreenFrames(options?: CaptureOptions): Promise<Frame[]> {
  return (await captureBridge()?.frames(options)) ?? [];
}

/** Audio is wanted exactly when the companion is neither muted nor at volume 0. */
export function wantsSpeech({ isMuted, voiceVolume }: { isMuted: boolean; voiceVolume: number }): boolean {
  return !isMuted && voiceVolume > 0;
}
