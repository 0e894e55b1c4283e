// Texts shown in the avatar area instead of the character.
const PROVIDE_CORE =
  "開発者向け: Cubism Core for Web (live2dcubismcore.min.js) を live2d/core フォルダに置いてください（npm run build が npm パッケージから用意します）。";

export const CUBISM_CORE_MISSING_TEXT = `Live2D Cubism Core が未ロード。${PROVIDE_CORE}`;
export const RUNTIME_UNAVAILABLE_TEXT = `Live2D ランタイムが読み込めなかった。${PROVIDE_CORE}`;

const asText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export const rendererFailedText = (error: unknown) => `PixiJS 初期化失敗: ${asText(error)}`;
export const modelFailedText = (error: unknown) => `Live2D モデル読み込み失敗: ${asText(error)}`;
