import type * as Ort from "onnxruntime-web/wasm";
import { FRAME_SAMPLES, TARGET_RATE } from "./downsampler";

type OrtApi = typeof Ort;

/** The neural voice-activity model: one speech probability per 512-sample frame, its state carried over. */
export interface SpeechModel {
  /**
   * The speech probability of the frame; the model's state moves on by that
   * frame. It may be called again before the last call settled: frames, and
   * resets, are evaluated in call order.
   */
  probability(frame: Float32Array): Promise<number>;
  /** Back to the all-zero state, after the frames already handed over. */
  resetState(): void;
  release(): Promise<void>;
  /** How long the last run took where the model runs, when that is not the caller's thread. */
  readonly lastRunMs?: number;
}

const STATE_DIMS = [2, 1, 128];
const STATE_SIZE = 2 * 128;

/** Creates a session for the model's bytes and runs it once on silence so that the first real frame is not slow. */
export async function loadSpeechModel(ort: OrtApi, modelBytes: ArrayBuffer | Uint8Array): Promise<SpeechModel> {
  const session = await ort.InferenceSession.create(new Uint8Array(modelBytes), { executionProviders: ["wasm"], logSeverityLevel: 3 });
  const sampleRate = new ort.Tensor("int64", BigInt64Array.from([BigInt(TARGET_RATE)]), [1]);
  const zeroState = () => new ort.Tensor("float32", new Float32Array(STATE_SIZE), STATE_DIMS);
  let state: Ort.Tensor = zeroState();
  // Each run reads the state the one before left.
  let turn: Promise<unknown> = Promise.resolve();
  const inTurn = <T>(work: () => Promise<T> | T): Promise<T> => {
    const done = turn.then(work);
    turn = done.catch(() => undefined);
    return done;
  };

  const model: SpeechModel = {
    probability: (frame) =>
      inTurn(async () => {
        const input = new ort.Tensor("float32", frame, [1, frame.length]);
        const result = await session.run({ input, state, sr: sampleRate });
        state = result.stateN;
        return (result.output.data as Float32Array)[0];
      }),
    resetState() {
      void inTurn(() => {
        state = zeroState();
      });
    },
    release: () => session.release(),
  };
  await model.probability(new Float32Array(FRAME_SAMPLES));
  model.resetState();
  return model;
}

/** One inference thread unless the page is cross-origin isolated; the runtime's files come from `wasmBase`. */
export function configureRuntime(ort: OrtApi, wasmBase: string, crossOriginIsolated: boolean): void {
  ort.env.logLevel = "error";
  ort.env.wasm.wasmPaths = wasmBase;
  if (!crossOriginIsolated) ort.env.wasm.numThreads = 1;
}
