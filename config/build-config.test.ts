// @vitest-environment node
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { parseBuildDefaults, readBuildConfig } from "./build-config.mjs";

const dir = mkdtempSync(join(tmpdir(), "velka-build-config-"));
const defaults = join(dir, "build-defaults.env");
writeFileSync(defaults, "# comment\r\nVELKA_A=https://a.example.test?x=1\r\n\r\nVELKA_EMPTY=\r\nnot a value\r\n lower=x\r\n");
afterAll(() => rmSync(dir, { recursive: true, force: true }));

describe("build config", () => {
  it("reads KEY=value lines as written, skipping everything else", () => {
    expect(parseBuildDefaults("A_1=x = y \n#B=2\n C=3\nD=\n")).toEqual({ A_1: "x = y ", D: "" });
  });

  it.each<[string, Record<string, string | undefined>, Record<string, string>]>([
    ["the defaults", {}, { VELKA_A: "https://a.example.test?x=1", VELKA_EMPTY: "" }],
    ["a set variable", { VELKA_A: "https://b.example.test", VELKA_EMPTY: "set" }, { VELKA_A: "https://b.example.test", VELKA_EMPTY: "set" }],
    ["an explicitly empty variable", { VELKA_A: "" }, { VELKA_A: "", VELKA_EMPTY: "" }],
    ["variables without a default left out", { VELKA_OTHER: "x", lower: "y" }, { VELKA_A: "https://a.example.test?x=1", VELKA_EMPTY: "" }],
  ])("yields %s", (_case, env, expected) => {
    expect(readBuildConfig(env, defaults)).toEqual(expected);
  });
});
