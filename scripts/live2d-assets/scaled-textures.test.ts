import { PNG } from "pngjs";
import { describe, expect, it } from "vitest";
import { addScaledTextures, shrinkRgba } from "./scaled-textures";

const png = (size: number, rgba: number[]) => {
  const image = new PNG({ width: size, height: size });
  for (let i = 0; i < size * size; i += 1) image.data.set(rgba, i * 4);
  return new Uint8Array(PNG.sync.write(image));
};

describe("shrinkRgba", () => {
  it.each([
    // An opaque red texel beside transparent black ones stays red, only fainter.
    ["edge of a shape", [255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], [255, 0, 0, 64]],
    ["opaque block", [10, 20, 30, 255, 30, 40, 50, 255, 10, 20, 30, 255, 30, 40, 50, 255], [20, 30, 40, 255]],
    ["fully transparent", [200, 200, 200, 0, 100, 100, 100, 0, 0, 0, 0, 0, 50, 50, 50, 0], [0, 0, 0, 0]],
    ["half-covered", [0, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255, 0, 255, 255, 255, 0], [0, 0, 255, 128]],
  ])("averages a 2 × 2 block weighted by alpha: %s", (_, block, expected) => {
    expect([...shrinkRgba(new Uint8Array(block), 2, 2, 2)]).toEqual(expected);
  });

  it("keeps each block to its own place", () => {
    // 4 × 2 pixels: a red left half and a green right half.
    const pixels = new Uint8Array(
      [255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255].concat([255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255]),
    );
    expect([...shrinkRgba(pixels, 4, 2, 2)]).toEqual([255, 0, 0, 255, 0, 255, 0, 255]);
  });
});

describe("addScaledTextures", () => {
  const model = () =>
    new Map<string, Uint8Array>([
      [
        "m.model3.json",
        new TextEncoder().encode(JSON.stringify({ Version: 3, FileReferences: { Moc: "m.moc3", Textures: ["m.4/texture_00.png", "m.4/texture_01.png"] } })),
      ],
      ["m.4/texture_00.png", png(4, [0, 0, 255, 255])],
      ["m.4/texture_01.png", png(4, [255, 0, 0, 128])],
    ]);

  it("adds a model file naming the shrunk textures beside the full-size ones", () => {
    const files = model();
    addScaledTextures(files, "m", 2);
    const scaled = JSON.parse(new TextDecoder().decode(files.get("m.2.model3.json"))) as { FileReferences: { Moc: string; Textures: string[] } };
    expect(scaled.FileReferences).toEqual({ Moc: "m.moc3", Textures: ["m.2/texture_00.png", "m.2/texture_01.png"] });
    const texture = PNG.sync.read(Buffer.from(files.get("m.2/texture_01.png")!));
    expect([texture.width, texture.height, ...texture.data.subarray(0, 4)]).toEqual([2, 2, 255, 0, 0, 128]);
    expect(PNG.sync.read(Buffer.from(files.get("m.4/texture_00.png")!)).width).toBe(4);
  });

  it("refuses a texture that does not shrink by a whole factor", () => {
    const files = model();
    expect(() => addScaledTextures(files, "m", 3)).toThrow("m.4/texture_00.png: a 4 × 4 texture cannot be shrunk to 3²");
  });
});
