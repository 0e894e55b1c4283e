import type { TokenGetter, TranscribeStream } from "../api";
import type { StartEngine, StopCapture, VoiceCallbacks } from "./engine";
import { useVoiceStore } from "./voice-store";

/** The capture the controller started; at most one is current. */
export interface CaptureRecord {
  /** Set when capture is stopped, also before the engine has finished starting. */
  cancelled: boolean;
  /** Aborted together with `cancelled`, so that an engine still starting opens nothing more. */
  readonly cancellation: AbortController;
  /** The engine's stop operation, once it has started. */
  stop: StopCapture | null;
  /** The transcription stream of the utterance in progress, if any. */
  stream: TranscribeStream | null;
}

/** What becomes of an utterance's audio (transcription), for one capture record. */
export interface UtteranceHandlers {
  onSpeechAudio(frame: Float32Array): void;
  onSegmentAborted(): void;
  onSegment(wav: Blob): void;
}

export type UtteranceHandling = (record: CaptureRecord, getToken: TokenGetter) => UtteranceHandlers;

export interface VoiceControllerDeps {
  startVoiceCapture: StartEngine;
  /** Milliseconds on a monotonic clock. */
  now(): number;
  /** The user is confirmed to be speaking: the companion gives way. */
  onSpeechConfirmed(): void;
  /** The signed-in user's token, for the transcriptions. */
  getToken: TokenGetter;
  /** What becomes of each capture's utterances. */
  utteranceHandling: UtteranceHandling;
}

export interface VoiceController {
  /** Starts capture when switched on and none runs; stops it when switched off. */
  setVoiceInputEnabled(enabled: boolean): void;
}

const LEVEL_INTERVAL_MS = 100;

/** Starts and stops voice capture as voice input is switched, and keeps the voice state. */
export function createVoiceController(deps: VoiceControllerDeps): VoiceController {
  const { startVoiceCapture, now, onSpeechConfirmed } = deps;
  let current: CaptureRecord | null = null;
  // One for the page, never reset: levels reach the store at most ten times a second.
  let lastLevelAt = -Infinity;
  const store = useVoiceStore;

  function start(): void {
    if (current) return;
    const record: CaptureRecord = { cancelled: false, cancellation: new AbortController(), stop: null, stream: null };
    current = record;
    store.setState({ failed: false, captureState: "listening", transcribingCount: 0 });
    const utterances = deps.utteranceHandling(record, deps.getToken);

    const callbacks: VoiceCallbacks = {
      onStateChange: (captureState) => store.setState({ captureState }),
      onLevel: (rms) => {
        if (record.cancelled) return;
        const at = now();
        if (at - lastLevelAt < LEVEL_INTERVAL_MS) return;
        lastLevelAt = at;
        store.setState({ level: rms });
      },
      onSpeechRealStart: onSpeechConfirmed,
      onSpeechAudio: (frame) => utterances.onSpeechAudio(frame),
      onSegmentAborted: () => utterances.onSegmentAborted(),
      onSegment: (wav) => utterances.onSegment(wav),
    };
    startVoiceCapture(callbacks, record.cancellation.signal).then(
      (stop) => {
        if (record.cancelled) stop();
        else record.stop = stop;
      },
      (error: unknown) => {
        console.error("[voice] mic start failed", error);
        // A failed record stays current: starting again needs a switch off and on.
        if (!record.cancelled) store.setState({ failed: true });
      },
    );
  }

  function stop(): void {
    const record = current;
    if (!record) return;
    current = null;
    record.cancelled = true;
    record.cancellation.abort();
    record.stop?.();
    record.stream?.abort();
    record.stream = null;
    store.setState({ level: 0 });
  }

  return {
    setVoiceInputEnabled(enabled) {
      if (enabled) start();
      else stop();
    },
  };
}
