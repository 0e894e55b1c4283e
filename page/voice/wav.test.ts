// @vitest-environment node
import { describe, expect, it } from "vitest";
import { encodeWav } from "./wav";

async function fields(wav: Blob) {
  const view = new DataView(await wav.arrayBuffer());
  const ascii = (offset: number) => String.fromCharCode(...new Uint8Array(view.buffer, offset, 4));
  return {
    bytes: view.byteLength,
    tags: [ascii(0), ascii(8), ascii(12), ascii(36)],
    riffSize: view.getUint32(4, true),
    format: [view.getUint32(16, true), view.getUint16(20, true), view.getUint16(22, true)],
    rate: view.getUint32(24, true),
    byteRate: view.getUint32(28, true),
    frame: [view.getUint16(32, true), view.getUint16(34, true)],
    dataSize: view.getUint32(40, true),
    samples: Array.from({ length: (view.byteLength - 44) / 2 }, (_, i) => view.getInt16(44 + 2 * i, true)),
  };
}

describe("encodeWav", () => {
  it("writes a 44-byte header for no samples", async () => {
    const wav = encodeWav([], 16000);
    expect(wav.type).toBe("audio/wav");
    expect(await fields(wav)).toEqual({
      bytes: 44,
      tags: ["RIFF", "WAVE", "fmt ", "data"],
      riffSize: 36,
      format: [16, 1, 1],
      rate: 16000,
      byteRate: 32000,
      frame: [2, 16],
      dataSize: 0,
      samples: [],
    });
  });

  it("writes the chunks one after another, limited and truncated to 16 bits", async () => {
    const wav = await fields(encodeWav([new Float32Array([-1.5, -1, 0]), new Float32Array([0.5, 1, 2])], 16000));
    expect(wav.samples).toEqual([-32768, -32768, 0, 16383, 32767, 32767]);
    expect([wav.bytes, wav.riffSize, wav.dataSize]).toEqual([56, 48, 12]);
  });

  it("sizes one second at 16 kHz", async () => {
    const wav = await fields(encodeWav([new Float32Array(16000)], 16000));
    expect([wav.bytes, wav.byteRate, wav.dataSize]).toEqual([32044, 32000, 32000]);
  });
});
