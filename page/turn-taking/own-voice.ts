// What the companion is saying aloud right now. On speakers the microphone
// hears it too, and the voice detector must not take it for the user.

/** Reads the level (RMS, volume applied) of the reply being heard now. */
export type PlayedLevel = () => number;

let current: PlayedLevel | null = null;

/** The app starts to speak at the level `level` reads; the returned function says it has stopped. */
export function ownVoiceStarts(level: PlayedLevel): () => void {
  current = level;
  return () => {
    if (current === level) current = null;
  };
}

/** The level of what the app says now; 0 while it is silent. */
export function ownVoiceLevel(): number {
  return current ? current() : 0;
}
