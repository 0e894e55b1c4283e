import { decodeBase64 } from "./base64";

export interface CapturedFrame {
  imageBase64: string;
  mimeType: string;
}

export interface Frame {
  imageBytes: Uint8Array;
  mimeType: string;
  capturedAt: string;
}

// All frames of one reply share one time stamp, taken when it arrived.
export function toPageFrames(reply: CapturedFrame[], now: () => Date = () => new Date()): Frame[] {
  const capturedAt = now().toISOString();
  return reply.map((frame) => ({
    imageBytes: decodeBase64(frame.imageBase64),
    mimeType: frame.mimeType,
    capturedAt,
  }));
}
