import type { TokenGetter, TranscribeStream, TranscriptionResult } from "../api";
import type { UtteranceHandling } from "./voice-controller";
import { screenTranscript } from "./transcript-screening";
import { changeTranscribingCount } from "./voice-store";

export interface TranscriptionDeps {
  openTranscribeStream(getToken: TokenGetter): TranscribeStream;
  transcribe(getToken: TokenGetter, wav: Blob): Promise<TranscriptionResult>;
  /** Receives each accepted transcript. */
  deliver(text: string): void;
}

/**
 * Turns each utterance into text: a stream opened with its first frame and
 * fed while the user speaks, finished at its end; the WAV goes to the batch
 * call, once, when the stream fails, times out or yields only white space.
 */
export function createUtteranceTranscription(deps: TranscriptionDeps): UtteranceHandling {
  async function transcribeBatch(getToken: TokenGetter, wav: Blob): Promise<string> {
    const result = await deps.transcribe(getToken, wav);
    if (typeof result?.text !== "string") throw new Error("transcription result without text");
    return result.text;
  }

  async function transcriptOf(stream: TranscribeStream | null, wav: Blob, getToken: TokenGetter): Promise<string> {
    if (!stream) return transcribeBatch(getToken, wav);
    let streamed: string;
    try {
      streamed = await stream.finish();
    } catch (error) {
      console.warn("[voice] streaming transcribe failed, falling back to batch", error);
      stream.abort();
      return transcribeBatch(getToken, wav);
    }
    if (streamed.trim()) return streamed;
    console.warn("[voice] streaming transcribe returned empty, falling back to batch");
    return transcribeBatch(getToken, wav);
  }

  async function transcribeUtterance(stream: TranscribeStream | null, wav: Blob, getToken: TokenGetter): Promise<void> {
    try {
      const accepted = screenTranscript(await transcriptOf(stream, wav, getToken));
      if (accepted !== null) deps.deliver(accepted);
    } catch (error) {
      console.error("[voice] transcribe failed", error);
    } finally {
      changeTranscribingCount(-1);
    }
  }

  return (record, getToken) => ({
    onSpeechAudio(frame) {
      // Frames arriving after a stop open nothing: no one would finish that stream.
      if (record.cancelled) return;
      record.stream ??= deps.openTranscribeStream(getToken);
      record.stream.sendAudio(frame);
    },
    onSegmentAborted() {
      record.stream?.abort();
      record.stream = null;
    },
    onSegment(wav) {
      // The next utterance opens its own stream.
      const stream = record.stream;
      record.stream = null;
      changeTranscribingCount(1);
      void transcribeUtterance(stream, wav, getToken);
    },
  });
}
