import { expect, it } from "vitest";
import { modelFileFor } from "./model-file";

it.each([
  [1, "./live2d/kaede/kaede.1024.model3.json"],
  [1.25, "./live2d/kaede/kaede.1024.model3.json"],
  [1.75, "./live2d/kaede/kaede.1024.model3.json"],
  [2, "./live2d/kaede/kaede.model3.json"],
  [3, "./live2d/kaede/kaede.model3.json"],
])("at device pixel ratio %s the avatar loads %s", (ratio, file) => {
  expect(modelFileFor("./live2d/kaede/kaede.model3.json", ratio)).toBe(file);
});
