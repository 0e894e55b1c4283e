import type { StartEngine, StopCapture, VoiceCallbacks } from "./engine";

export interface VoiceModule {
  startSileroVoiceCapture: StartEngine;
}

function isPermissionRefusal(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { name?: unknown }).name === "NotAllowedError";
}

/**
 * The engine choice: the separately loaded voice module's Silero engine,
 * else the energy engine. A refused microphone is final (asking again through
 * the other engine would not help); any other failure falls back.
 */
export function createStartVoiceCapture(loadVoiceModule: () => Promise<VoiceModule>, startEnergy: StartEngine): StartEngine {
  let loading: Promise<VoiceModule> | null = null;
  return async (callbacks: VoiceCallbacks): Promise<StopCapture> => {
    try {
      loading ??= loadVoiceModule();
      const module = await loading.catch((error: unknown) => {
        loading = null; // a later start tries again
        throw error;
      });
      return await module.startSileroVoiceCapture(callbacks);
    } catch (error) {
      if (isPermissionRefusal(error)) throw error;
      console.warn("[voice] Silero VAD unavailable, falling back to energy VAD", error);
      return startEnergy(callbacks);
    }
  };
}
