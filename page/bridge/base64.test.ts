import { describe, expect, it } from "vitest";
import { decodeBase64 } from "./base64";

describe("decodeBase64", () => {
  it.each([
    ["", []],
    ["AA==", [0]],
    ["/w==", [255]],
    ["AAEC", [0, 1, 2]],
    ["+/8A", [251, 255, 0]],
  ])("%s", (text, bytes) => {
    expect(Array.from(decodeBase64(text))).toEqual(bytes);
  });

  it("keeps every byte value of a binary payload", () => {
    const all = Uint8Array.from({ length: 256 }, (_, i) => i);
    const text = btoa(String.fromCharCode(...all));
    expect(decodeBase64(text)).toEqual(all);
  });
});
