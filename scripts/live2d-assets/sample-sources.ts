// The npm packages the served Live2D files come from.
import { readFileSync } from "node:fs";
import { join, posix } from "node:path";
import { unzipSync } from "fflate";
import type { SourceModel } from "./derive-model.ts";

export const PACKAGES = ["wl-live2d", "live2dcubismcore", "live2d-renderer"] as const;

// Cubism Core 5 for the web (the file name says 4; its version is 5.0).
export const cubismCorePath = (modules: string) => join(modules, "wl-live2d/dist/packages/live2dcubism4core.min.js");

const haruDir = (modules: string) => join(modules, "live2dcubismcore/characters/haru_greeter_pro_jp");

// Haru (greeter version), a Live2D sample model, with its read-me that holds its licence terms.
export function haruSample(modules: string): SourceModel & { readMe: Uint8Array } {
  return {
    model3Path: "runtime/haru_greeter_t03.model3.json",
    read: (path) => readFileSync(join(haruDir(modules), path)),
    readMe: readFileSync(join(haruDir(modules), "ReadMe.txt")),
  };
}

// Hiyori, a Live2D sample model, shipped zipped.
export function hiyoriSample(modules: string): SourceModel {
  const entries = unzipSync(readFileSync(join(modules, "live2d-renderer/assets/Hiyori.zip")), {
    filter: (file) => file.name.startsWith("Hiyori/"),
  });
  return {
    model3Path: "Hiyori/Hiyori.model3.json",
    read: (path) => {
      const entry = entries[posix.normalize(path)];
      if (!entry) throw new Error(`Hiyori.zip has no ${path}`);
      return entry;
    },
  };
}

export function packageVersion(modules: string, name: string): string {
  return (JSON.parse(readFileSync(join(modules, name, "package.json"), "utf8")) as { version: string }).version;
}
