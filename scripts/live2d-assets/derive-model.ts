// Derives a served model from a sample model: new file names, parameter ids
// renamed in the .moc3 and in every JSON file that names them, and no
// motions, expressions or user data.
import { posix } from "node:path";
import { readParameterIds, renameParameterIds } from "./moc3-parameter-ids.ts";

// A sample model: its .model3.json path and a reader for the files beside it.
export interface SourceModel {
  model3Path: string;
  read: (path: string) => Uint8Array;
}

interface Model3Json {
  FileReferences: {
    Moc: string;
    Textures: string[];
    Physics?: string;
    Pose?: string;
    DisplayInfo?: string;
    [key: string]: unknown;
  };
  [key: string]: unknown;
}

const utf8 = new TextDecoder();

// Replaces every JSON string value equal to a renamed id. Parameter ids are
// distinct from part, group and file names, so exact matches are safe.
function renameInJson(value: unknown, renames: ReadonlyMap<string, string>): unknown {
  if (typeof value === "string") return renames.get(value) ?? value;
  if (Array.isArray(value)) return value.map((item) => renameInJson(item, renames));
  if (value && typeof value === "object") {
    return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, renameInJson(item, renames)]));
  }
  return value;
}

const jsonBytes = (value: unknown) => new TextEncoder().encode(`${JSON.stringify(value, null, "\t")}\n`);

// Returns the files of the derived model, keyed by path relative to its
// folder: `<name>.model3.json`, `.moc3`, the textures under `<name>.<size>/`
// and the physics, pose and display-information files the sample has.
// `renames` maps each parameter id to rename (given the sample's ids).
export function deriveModel(source: SourceModel, name: string, renames: (parameterIds: string[]) => ReadonlyMap<string, string>): Map<string, Uint8Array> {
  const dir = posix.dirname(source.model3Path);
  const sourcePath = (file: string) => posix.join(dir, file);
  const model3 = JSON.parse(utf8.decode(source.read(source.model3Path))) as Model3Json;
  const refs = model3.FileReferences;
  const moc = source.read(sourcePath(refs.Moc));
  const map = renames(readParameterIds(moc));
  const files = new Map<string, Uint8Array>();

  files.set(`${name}.moc3`, renameParameterIds(moc, map));
  const textures = refs.Textures.map((texture) => {
    const size = posix.dirname(texture).split(".").pop();
    const target = `${name}.${size}/${posix.basename(texture)}`;
    files.set(target, source.read(sourcePath(texture)));
    return target;
  });
  const fileReferences: Model3Json["FileReferences"] = { Moc: `${name}.moc3`, Textures: textures };
  for (const [key, ending] of [
    ["Physics", "physics3.json"],
    ["Pose", "pose3.json"],
    ["DisplayInfo", "cdi3.json"],
  ] as const) {
    const file = refs[key];
    if (!file) continue;
    const target = `${name}.${ending}`;
    files.set(target, jsonBytes(renameInJson(JSON.parse(utf8.decode(source.read(sourcePath(file)))), map)));
    fileReferences[key] = target;
  }
  const { Groups, HitAreas, Version } = model3;
  files.set(`${name}.model3.json`, jsonBytes({ Version, FileReferences: fileReferences, Groups: renameInJson(Groups, map), HitAreas }));
  return files;
}
