type TranscriptHandler = (text: string) => void;

let handler: TranscriptHandler | null = null;

/** Registers the receiver of accepted transcripts; a later call replaces it. */
export function setTranscriptHandler(receiver: TranscriptHandler): void {
  handler = receiver;
}

/** Hands accepted text to the registered receiver; without one it is dropped. */
export function deliverTranscript(text: string): void {
  handler?.(text);
}
