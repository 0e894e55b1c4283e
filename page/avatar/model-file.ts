// Which model file the avatar loads. Each served model comes with its
// textures at full size and scaled down to what a screen of device pixel
// ratio 1 draws; the smaller ones take a quarter of the memory.
export const DRAWN_TEXTURE_SIZE = 1024;

/** The model file beside `modelPath` whose textures are `size`² (`x.model3.json` → `x.<size>.model3.json`). */
export const scaledModelPath = (modelPath: string, size: number) => modelPath.replace(/\.model3\.json$/, `.${size}.model3.json`);

/** The file to load for `modelPath` on a screen of `devicePixelRatio`: scaled textures below 2, full-size ones from 2 on. */
export const modelFileFor = (modelPath: string, devicePixelRatio: number) =>
  devicePixelRatio < 2 ? scaledModelPath(modelPath, DRAWN_TEXTURE_SIZE) : modelPath;
