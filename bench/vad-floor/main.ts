// The voice model alone on the page thread of a plain web view, as the floor
// for the app's figure: each way of calling it is timed over the same frames,
// so the differences show what the calls around the kernels cost. The title
// carries the result: "done", then "| floor: <name> <ms per frame>" for each.
import * as ort from "onnxruntime-web/wasm";
import { FRAME_SAMPLES, TARGET_RATE } from "../../page/voice/silero/downsampler";
import { configureRuntime, loadSpeechModel } from "../../page/voice/silero/speech-model";

const FRAMES = 1000;
const figures: string[] = [];
const asset = (name: string) => new URL(`./vad/${name}`, document.baseURI).href;

// A voiced tone: the kernels' work does not depend on what the frame holds.
const frames = Array.from({ length: 50 }, (_, f) =>
  Float32Array.from({ length: FRAME_SAMPLES }, (_, i) => 0.3 * Math.sin(((f * FRAME_SAMPLES + i) * 2 * Math.PI * 180) / TARGET_RATE)),
);

async function timed(name: string, run: (frame: Float32Array) => Promise<unknown>): Promise<void> {
  for (let i = 0; i < 50; i += 1) await run(frames[i % frames.length]);
  const startedAt = performance.now();
  for (let i = 0; i < FRAMES; i += 1) await run(frames[i % frames.length]);
  figures.push(`floor: ${name} ${((performance.now() - startedAt) / FRAMES).toFixed(3)}`);
}

try {
  configureRuntime(ort, asset(""), false);
  const bytes = await (await fetch(asset("silero_vad_v5.onnx"))).arrayBuffer();
  const model = await loadSpeechModel(ort, bytes);
  await timed("probability", (frame) => model.probability(frame));

  // The bare session with tensors made once: what is left is the runtime's run itself.
  const session = await ort.InferenceSession.create(new Uint8Array(bytes), { executionProviders: ["wasm"], logSeverityLevel: 3 });
  const input = new ort.Tensor("float32", new Float32Array(FRAME_SAMPLES), [1, FRAME_SAMPLES]);
  const state = new ort.Tensor("float32", new Float32Array(256), [2, 1, 128]);
  const sr = new ort.Tensor("int64", BigInt64Array.from([BigInt(TARGET_RATE)]), [1]);
  await timed("session.run", async (frame) => {
    (input.data as Float32Array).set(frame);
    return session.run({ input, state, sr });
  });
  await timed("empty await", async () => undefined);
} catch (error) {
  figures.push(`failed: ${String(error)}`);
}
document.title = ["done", ...figures].join(" | ");
