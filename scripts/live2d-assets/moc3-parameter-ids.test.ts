import { describe, expect, it } from "vitest";
import { readParameterIds, renameParameterIds } from "./moc3-parameter-ids";

// A moc3 skeleton: header, section offset table, counts (parameters are the
// sixth) and the parameter id section (section 50) with 64-byte entries.
function moc3(ids: string[]): Uint8Array {
  const countsAt = 64 + 160 * 4;
  const idsAt = countsAt + 23 * 4;
  const bytes = new Uint8Array(idsAt + ids.length * 64 + 16).fill(0xee, idsAt + ids.length * 64);
  const view = new DataView(bytes.buffer);
  bytes.set(new TextEncoder().encode("MOC3"), 0);
  bytes[4] = 3;
  view.setUint32(64, countsAt, true);
  view.setUint32(64 + 50 * 4, idsAt, true);
  view.setUint32(countsAt + 5 * 4, ids.length, true);
  ids.forEach((id, i) => bytes.set(new TextEncoder().encode(id), idsAt + i * 64));
  return bytes;
}

describe("moc3 parameter ids", () => {
  it("renames entries in place and leaves every other byte alone", () => {
    const original = moc3(["ParamMouthOpenY", "ParamMouthForm", "ParamEyeLOpen"]);
    const renamed = renameParameterIds(
      original,
      new Map([
        ["ParamMouthOpenY", "ParamA"],
        ["ParamMouthForm", "PARAM_MOUTH_FORM"],
      ]),
    );
    expect(readParameterIds(renamed)).toEqual(["ParamA", "PARAM_MOUTH_FORM", "ParamEyeLOpen"]);
    expect(renamed.length).toBe(original.length);
    const changed = [...renamed.keys()].filter((i) => renamed[i] !== original[i]);
    const idsAt = 64 + 160 * 4 + 23 * 4;
    expect(changed.every((i) => i >= idsAt && i < idsAt + 128)).toBe(true);
    expect(readParameterIds(original)[0]).toBe("ParamMouthOpenY");
  });

  it.each([
    ["a duplicate id", "ParamEyeLOpen", /same id/],
    ["an id without room for its NUL", "P".repeat(64), /invalid parameter id/],
    ["a non-ASCII id", "ParamMündung", /invalid parameter id/],
  ])("refuses %s", (_name, to, message) => {
    expect(() => renameParameterIds(moc3(["ParamMouthOpenY", "ParamEyeLOpen"]), new Map([["ParamMouthOpenY", to]]))).toThrow(message);
  });

  it("refuses a file that is not a moc3", () => {
    expect(() => readParameterIds(new TextEncoder().encode("PNG".padEnd(1024, " ")))).toThrow(/not a moc3/);
  });
});
