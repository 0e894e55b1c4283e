import { afterEach, describe, expect, it, vi } from "vitest";
import { nothingToStop, type StartEngine, type VoiceCallbacks } from "./engine";
import { createStartVoiceCapture } from "./engine-choice";

const callbacks = {} as VoiceCallbacks;
const sileroStop = () => {};
const energyStop = () => {};

afterEach(() => {
  vi.restoreAllMocks();
});

function setUp(silero: StartEngine, loadFailures = 0) {
  let failuresLeft = loadFailures;
  const load = vi.fn(async () => {
    if (failuresLeft-- > 0) throw new TypeError("Failed to fetch dynamically imported module");
    return { startSileroVoiceCapture: vi.fn(silero) };
  });
  const energy = vi.fn(async () => energyStop);
  return { start: createStartVoiceCapture(load, energy), load, energy };
}

describe("engine choice", () => {
  it("starts Silero from the voice module, loaded once", async () => {
    const { start, load, energy } = setUp(async () => sileroStop);
    expect(await start(callbacks)).toBe(sileroStop);
    expect(await start(callbacks)).toBe(sileroStop);
    expect(load).toHaveBeenCalledTimes(1);
    expect(energy).not.toHaveBeenCalled();
  });

  it("falls back to the energy engine when the module cannot load, and tries the module again next time", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { start, load, energy } = setUp(async () => sileroStop, 1);
    expect(await start(callbacks)).toBe(energyStop);
    expect(energy).toHaveBeenCalledExactlyOnceWith(callbacks, undefined);
    expect(warn).toHaveBeenCalledExactlyOnceWith("[voice] Silero VAD unavailable, falling back to energy VAD", expect.any(TypeError));
    expect(await start(callbacks)).toBe(sileroStop);
    expect(load).toHaveBeenCalledTimes(2);
  });

  it("falls back when Silero fails to start, and the energy engine's failure is the result", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { start, energy } = setUp(async () => {
      throw new Error("worklet module not addable");
    });
    const noMicrophone = new DOMException("no device", "NotFoundError");
    energy.mockRejectedValueOnce(noMicrophone);
    await expect(start(callbacks)).rejects.toBe(noMicrophone);
    expect(energy).toHaveBeenCalledTimes(1);
  });

  it("a start called off while the voice module loads starts no engine", async () => {
    const { start, load, energy } = setUp(async () => sileroStop);
    const off = new AbortController();
    const starting = start(callbacks, off.signal);
    off.abort();
    expect(await starting).toBe(nothingToStop);
    const module = await load.mock.results[0].value;
    expect(module.startSileroVoiceCapture).not.toHaveBeenCalled();
    expect(energy).not.toHaveBeenCalled();
  });

  it("a start called off while Silero starts does not fall back when Silero then fails", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const off = new AbortController();
    const { start, energy } = setUp(async () => {
      off.abort();
      throw new Error("worklet module not addable");
    });
    expect(await start(callbacks, off.signal)).toBe(nothingToStop);
    expect(energy).not.toHaveBeenCalled();
  });

  it("does not fall back when the microphone is refused", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const refused = new DOMException("denied", "NotAllowedError");
    const { start, energy } = setUp(async () => {
      throw refused;
    });
    await expect(start(callbacks)).rejects.toBe(refused);
    expect(energy).not.toHaveBeenCalled();
    expect(warn).not.toHaveBeenCalled();
  });
});
