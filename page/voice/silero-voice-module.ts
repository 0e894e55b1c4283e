import type { StopCapture, VoiceCallbacks } from "./engine";

// The separately loaded voice module. The Silero engine is not built into this
// version, so starting it fails and capture falls back to the energy engine.
export async function startSileroVoiceCapture(_callbacks: VoiceCallbacks): Promise<StopCapture> {
  throw new Error("the Silero VAD engine is not part of this build");
}
