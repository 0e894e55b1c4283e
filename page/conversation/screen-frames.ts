import type { Frame } from "../bridge/capture";

/** Fresh frames of the user's screen; none when the capture bridge is missing. Rejects when capture fails. */
export async function captureScreenFrames(): Promise<Frame[]> {
  return (await window.neloChatCapture?.frames()) ?? [];
}

/** Audio is wanted exactly when the companion is neither muted nor at volume 0. */
export function wantsSpeech({ isMuted, voiceVolume }: { isMuted: boolean; voiceVolume: number }): boolean {
  return !isMuted && voiceVolume > 0;
}
