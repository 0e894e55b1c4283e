import { nothingToStop, type StartEngine, type StopCapture, type VoiceCallbacks } from "./engine";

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
  return async (callbacks: VoiceCallbacks, signal?: AbortSignal): Promise<StopCapture> => {
    try {
      loading ??= loadVoiceModule();
      const module = await loading.catch((error: unknown) => {
        loading = null; // a later start tries again
        throw error;
      });
      if (signal?.aborted) return nothingToStop;
      return await module.startSileroVoiceCapture(callbacks, signal);
    } catch (error) {
      if (isPermissionRefusal(error)) throw error;
      if (signal?.aborted) return nothingToStop;
      console.warn("[voice] Silero VAD unavailable, falling back to energy VAD", error);
      return startEnergy(callbacks, signal);
    }
  };
}
