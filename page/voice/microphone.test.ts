import { afterEach, describe, expect, it, vi } from "vitest";
import { ECHO_CANCELLED_MICROPHONE, openMicrophone } from "./microphone";

afterEach(() => {
  vi.restoreAllMocks();
});

// A stream on one device; its tracks record whether they were stopped.
function streamOn(deviceId: string) {
  const track = { stop: vi.fn(), getSettings: () => ({ deviceId }) };
  return { track, stream: { getAudioTracks: () => [track], getTracks: () => [track] } as unknown as MediaStream };
}

function media(devices: Partial<MediaDeviceInfo>[], reopen: "works" | "fails" = "works") {
  const plain = streamOn("default-mic");
  const cancelled = streamOn("ec");
  const getUserMedia = vi.fn(async (constraints: MediaStreamConstraints) => {
    const audio = constraints.audio as MediaTrackConstraints;
    if (!audio.deviceId) return plain.stream;
    if (reopen === "fails") throw new DOMException("busy", "NotReadableError");
    return cancelled.stream;
  });
  const fake = { getUserMedia, enumerateDevices: async () => devices } as unknown as MediaDevices;
  return { fake, getUserMedia, plain, cancelled };
}

const echoDevice = { kind: "audioinput" as const, label: ECHO_CANCELLED_MICROPHONE, deviceId: "ec" };
const plainDevice = { kind: "audioinput" as const, label: "Built-in Audio Analog Stereo", deviceId: "default-mic" };

describe("openMicrophone", () => {
  it("moves to the echo-cancelled microphone when the sound server offers it", async () => {
    const { fake, getUserMedia, plain, cancelled } = media([plainDevice, echoDevice]);
    expect(await openMicrophone(fake)).toBe(cancelled.stream);
    expect(getUserMedia).toHaveBeenLastCalledWith({
      audio: { channelCount: 1, echoCancellation: true, noiseSuppression: true, autoGainControl: true, deviceId: { exact: "ec" } },
    });
    expect(plain.track.stop).toHaveBeenCalled();
  });

  it.each([
    ["no echo-cancelled microphone (no sound server with the module)", [plainDevice], "works"],
    ["an output of the same name is no microphone", [plainDevice, { ...echoDevice, kind: "audiooutput" as const }], "works"],
    ["the echo-cancelled microphone will not open", [plainDevice, echoDevice], "fails"],
  ] as const)("keeps the default microphone: %s", async (_name, devices, reopen) => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { fake, plain } = media([...devices], reopen);
    expect(await openMicrophone(fake)).toBe(plain.stream);
    expect(plain.track.stop).not.toHaveBeenCalled();
  });

  it("opens once when the default already is the echo-cancelled microphone", async () => {
    const { fake, getUserMedia, plain } = media([{ ...echoDevice, deviceId: "default-mic" }]);
    expect(await openMicrophone(fake)).toBe(plain.stream);
    expect(getUserMedia).toHaveBeenCalledTimes(1);
  });
});
