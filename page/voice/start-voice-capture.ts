import { startEnergyVoiceCapture } from "./energy-engine";
import { createStartVoiceCapture } from "./engine-choice";

/** Starts the Silero engine, loaded on first use, or the energy engine in its place. */
export const startVoiceCapture = createStartVoiceCapture(() => import("./silero-voice-module"), startEnergyVoiceCapture);
