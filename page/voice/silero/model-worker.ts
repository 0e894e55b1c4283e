// The speech model's own thread: the inference runtime, its WebAssembly
// memory and compiled code live here, so ending the worker gives them back.
import * as ort from "onnxruntime-web/wasm";
import type { ModelReply, ModelRequest } from "./model-messages";
import { configureRuntime, loadSpeechModel, type SpeechModel } from "./speech-model";

const scope = self as unknown as { postMessage(reply: ModelReply): void; onmessage: ((event: MessageEvent<ModelRequest>) => void) | null };
let model: SpeechModel | undefined;
// Requests are handled one after another: a reset must not land while a run still carries the old state.
let queue: Promise<void> = Promise.resolve();

const describe = (error: unknown) => (error instanceof Error ? error.message : String(error));

async function handle(request: ModelRequest): Promise<void> {
  switch (request.kind) {
    case "load":
      try {
        configureRuntime(ort, request.runtimeBase, globalThis.crossOriginIsolated === true);
        const response = await fetch(request.modelUrl);
        if (!response.ok) throw new Error(`speech model not loadable (${response.status})`);
        model = await loadSpeechModel(ort, await response.arrayBuffer());
        scope.postMessage({ kind: "loaded" });
      } catch (error) {
        scope.postMessage({ kind: "failed", message: describe(error) });
      }
      return;
    case "run":
      try {
        if (!model) throw new Error("speech model not loaded");
        const startedAt = performance.now();
        const value = await model.probability(request.frame);
        scope.postMessage({ kind: "probability", value, runMs: performance.now() - startedAt });
      } catch (error) {
        scope.postMessage({ kind: "runFailed", message: describe(error) });
      }
      return;
    case "reset":
      model?.resetState();
  }
}

scope.onmessage = (event) => {
  queue = queue.then(() => handle(event.data));
};
