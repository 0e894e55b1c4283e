// Runs the Cubism Core web runtime in a Node sandbox, so the build can check
// the models it derives with the same code that will load them in the page.
import vm from "node:vm";

interface CubismCore {
  Moc: {
    fromArrayBuffer(buffer: ArrayBuffer): { _release(): void } | null;
    prototype: { hasMocConsistency(buffer: ArrayBuffer): number };
  };
  Model: {
    fromMoc(moc: unknown): { parameters: { ids: string[] }; release(): void } | null;
  };
}

export interface MocReport {
  consistent: boolean;
  parameterIds: string[];
}

// Returns a checker for .moc3 bytes. Throws when the runtime does not start.
export async function loadCubismCore(runtimeSource: string): Promise<(moc: Uint8Array) => MocReport> {
  const sandbox: Record<string, unknown> = {
    console: { log: () => undefined, warn: console.warn, error: console.error },
    document: { currentScript: { src: "" } },
    location: { href: "" },
    atob,
    setTimeout,
    TextDecoder,
  };
  sandbox.window = sandbox;
  vm.createContext(sandbox);
  vm.runInContext(runtimeSource, sandbox);
  // The runtime finishes starting on a later task.
  await new Promise((resolve) => setTimeout(resolve, 0));
  const core = sandbox.Live2DCubismCore as CubismCore | undefined;
  if (!core?.Moc) throw new Error("Cubism Core did not start");
  return (bytes) => {
    const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
    const consistent = core.Moc.prototype.hasMocConsistency(buffer) === 1;
    const moc = consistent ? core.Moc.fromArrayBuffer(buffer) : null;
    const model = moc ? core.Model.fromMoc(moc) : null;
    const parameterIds = model ? [...model.parameters.ids] : [];
    model?.release();
    moc?._release();
    return { consistent: consistent && model !== null, parameterIds };
  };
}
