/** What the page asks of the model worker. Runs are answered in the order they were asked. */
export type ModelRequest = { kind: "load"; modelUrl: string; runtimeBase: string } | { kind: "run"; frame: Float32Array } | { kind: "reset" };

/** What the model worker answers: one `loaded` or `failed` to the load, one `probability` or `runFailed` per run. */
export type ModelReply =
  { kind: "loaded" } | { kind: "failed"; message: string } | { kind: "probability"; value: number; runMs: number } | { kind: "runFailed"; message: string };
