import type { ModelReply, ModelRequest } from "./model-messages";
import type { SpeechModel } from "./speech-model";

/** The side of a worker the model client talks to; a `Worker` in the page. */
export interface ModelThread {
  postMessage(request: ModelRequest): void;
  onmessage: ((event: MessageEvent<ModelReply>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  terminate(): void;
}

interface Pending {
  resolve(probability: number): void;
  reject(error: Error): void;
}

/**
 * Loads the model in `thread` and returns it once it ran on silence; rejects
 * as the worker's load does, and ends the worker then. `release` ends the
 * worker, which gives back the runtime's memory; runs still waiting then never settle.
 */
export function loadSpeechModelInWorker(thread: ModelThread, modelUrl: string, runtimeBase: string): Promise<SpeechModel> {
  const runs: Pending[] = [];
  const model: SpeechModel & { lastRunMs?: number } = {
    probability(frame) {
      return new Promise<number>((resolve, reject) => {
        runs.push({ resolve, reject });
        thread.postMessage({ kind: "run", frame });
      });
    },
    resetState: () => thread.postMessage({ kind: "reset" }),
    async release() {
      thread.onmessage = null;
      thread.onerror = null;
      thread.terminate();
    },
  };
  return new Promise<SpeechModel>((resolve, reject) => {
    const fail = (error: Error) => {
      void model.release();
      reject(error);
      for (const run of runs.splice(0)) run.reject(error);
    };
    thread.onerror = (event) => fail(new Error(`speech model worker failed: ${event.message}`));
    thread.onmessage = ({ data: reply }) => {
      switch (reply.kind) {
        case "loaded":
          return resolve(model);
        case "failed":
          return fail(new Error(reply.message));
        case "probability":
          model.lastRunMs = reply.runMs;
          return runs.shift()?.resolve(reply.value);
        case "runFailed":
          return runs.shift()?.reject(new Error(reply.message));
      }
    };
    thread.postMessage({ kind: "load", modelUrl, runtimeBase });
  });
}
