import { releaseMemory } from "../bridge/release-memory";
import { ownVoiceLevel } from "../turn-taking/own-voice";
import { nothingToStop, type StopCapture, type VoiceCallbacks } from "./engine";
import { CaptureWiring } from "./silero/capture-wiring";
import workletUrl from "./silero/downsampler-worklet.ts?worker&url";
import { FrameProcessor } from "./silero/frame-processor";
import { openMicrophonePath } from "./silero/microphone-path";
import { OwnVoiceGate } from "./silero/own-voice-gate";
import { SpeechDetector } from "./silero/speech-detector";
import { loadSpeechModelInWorker } from "./silero/worker-speech-model";

// The separately loaded voice module: the neural engine. Its model and the
// runtime's files sit under ./vad/ and are fetched only when capture starts;
// the model runs in a worker of its own that ends with capture.
const vadAsset = (name: string) => new URL(`./vad/${name}`, document.baseURI).href;

export async function startSileroVoiceCapture(callbacks: VoiceCallbacks, signal?: AbortSignal): Promise<StopCapture> {
  const worker = new Worker(new URL("./silero/model-worker.ts", import.meta.url), { type: "module", name: "vad-model" });
  // Absolute paths: the runtime resolves its files against its own chunk otherwise.
  const model = await loadSpeechModelInWorker(worker, vadAsset("silero_vad_v5.onnx"), vadAsset(""));
  // Switched off while the model loaded: the microphone is not opened at all.
  if (signal?.aborted) {
    void model.release();
    return nothingToStop;
  }
  let listening = true;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const wiring = new CaptureWiring(callbacks, { set: (run, ms) => (timer = setTimeout(run, ms)), clear: () => clearTimeout(timer) }, async () => {
    pause();
    if (!wiring.stopped) await resume();
  });
  const processor = new FrameProcessor(wiring.events, new OwnVoiceGate(ownVoiceLevel));
  const detector = new SpeechDetector(model, processor);
  let microphone;
  try {
    microphone = await openMicrophonePath(new URL(workletUrl, import.meta.url).href, detector);
  } catch (error) {
    void model.release();
    throw error;
  }
  const path = microphone;

  function pause(): void {
    if (!listening) return;
    listening = false;
    path.pause();
    detector.pause();
  }

  async function resume(): Promise<void> {
    if (listening) return;
    listening = true;
    detector.resume();
    // A failed reopen leaves capture paused while the status shows listening; nothing reports it.
    await path.reopen().catch((error: unknown) => console.warn("[voice] microphone reopen failed", error));
  }

  detector.resume();
  callbacks.onStateChange("listening");
  return () => {
    wiring.stop();
    pause();
    void model.release();
    // Once the audio graph is closed, nothing of the engine is referenced any more.
    void path.close().finally(releaseMemory);
  };
}
