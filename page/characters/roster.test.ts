import { describe, expect, it } from "vitest";
import { characterIds, characterProfiles, defaultCharacterId, getCharacterProfile } from "./roster";

describe("character roster", () => {
  it("lists haru, mao and kaede in that order, kaede by default", () => {
    expect(characterIds).toEqual(["haru", "mao", "kaede"]);
    expect(Object.keys(characterProfiles)).toEqual(["haru", "mao", "kaede"]);
    expect(defaultCharacterId).toBe("kaede");
  });

  it.each([
    { name: "an empty id", id: "", expected: "kaede" },
    { name: "an id the roster lacks", id: "yuki", expected: "kaede" },
    { name: "a name inherited by every object", id: "toString", expected: "kaede" },
    { name: "kaede", id: "kaede", expected: "kaede" },
    { name: "mao", id: "mao", expected: "mao" },
  ])("getCharacterProfile with $name yields $expected", ({ id, expected }) => {
    expect(getCharacterProfile(id)).toBe(characterProfiles[expected as keyof typeof characterProfiles]);
  });

  it("gives mao the vowel mouth at scale 1.35, kaede the legacy one and haru the standard one", () => {
    expect(getCharacterProfile("mao")).toMatchObject({ label: "虹色まお", scaleFactor: 1.35, topPadding: 0.04, mouthDialect: "vowel" });
    expect(getCharacterProfile("kaede")).toMatchObject({ label: "カエデ", scaleFactor: 1.5, topPadding: 0.03, mouthDialect: "legacy" });
    expect(getCharacterProfile("haru")).toMatchObject({ label: "ハル", scaleFactor: 1.08, topPadding: 0, mouthDialect: "standard" });
  });
});
