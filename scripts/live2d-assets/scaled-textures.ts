// A copy of a derived model whose textures are scaled down to one size, for
// windows that draw the model at a fraction of its canvas: the same model
// file with its textures under `<name>.<size>/`.
import { posix } from "node:path";
import { PNG } from "pngjs";
import { scaledModelPath } from "../../page/avatar/model-file.ts";

// Shrinks straight-alpha RGBA pixels by a whole `factor`, averaging each
// factor × factor block weighted by alpha, so that transparent texels lend
// no colour to the edges of what they border. Returns the smaller pixels.
export function shrinkRgba(pixels: Uint8Array, width: number, height: number, factor: number): Uint8Array {
  const outWidth = width / factor;
  const outHeight = height / factor;
  const out = new Uint8Array(outWidth * outHeight * 4);
  const count = factor * factor;
  for (let y = 0; y < outHeight; y += 1) {
    for (let x = 0; x < outWidth; x += 1) {
      let alpha = 0;
      let red = 0;
      let green = 0;
      let blue = 0;
      for (let dy = 0; dy < factor; dy += 1) {
        let at = ((y * factor + dy) * width + x * factor) * 4;
        for (let dx = 0; dx < factor; dx += 1, at += 4) {
          const a = pixels[at + 3];
          alpha += a;
          red += pixels[at] * a;
          green += pixels[at + 1] * a;
          blue += pixels[at + 2] * a;
        }
      }
      const to = (y * outWidth + x) * 4;
      if (alpha > 0) {
        out[to] = Math.round(red / alpha);
        out[to + 1] = Math.round(green / alpha);
        out[to + 2] = Math.round(blue / alpha);
      }
      out[to + 3] = Math.round(alpha / count);
    }
  }
  return out;
}

function scaledPng(bytes: Uint8Array, size: number, path: string): Uint8Array {
  const png = PNG.sync.read(Buffer.from(bytes));
  if (png.width === size && png.height === size) return bytes;
  const factor = png.width / size;
  if (png.width !== png.height || !Number.isInteger(factor) || factor < 1) {
    throw new Error(`${path}: a ${png.width} × ${png.height} texture cannot be shrunk to ${size}²`);
  }
  const out = new PNG({ width: size, height: size });
  out.data = Buffer.from(shrinkRgba(png.data, png.width, png.height, factor));
  return PNG.sync.write(out);
}

// Adds to `files` (a derived model named `name`) the copy with its textures
// at `size`² and its model file naming them. Throws when a texture is not a
// square whose side is a whole multiple of `size`.
export function addScaledTextures(files: Map<string, Uint8Array>, name: string, size: number): void {
  const modelFile = `${name}.model3.json`;
  const model3 = JSON.parse(new TextDecoder().decode(files.get(modelFile))) as { FileReferences: { Textures: string[] } };
  const textures = model3.FileReferences.Textures.map((texture) => {
    const target = `${name}.${size}/${posix.basename(texture)}`;
    files.set(target, scaledPng(files.get(texture)!, size, texture));
    return target;
  });
  const scaled = { ...model3, FileReferences: { ...model3.FileReferences, Textures: textures } };
  files.set(scaledModelPath(modelFile, size), new TextEncoder().encode(`${JSON.stringify(scaled, null, "\t")}\n`));
}
