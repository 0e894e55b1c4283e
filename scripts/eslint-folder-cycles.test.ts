// @vitest-environment node
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { Linter } from "eslint";
import tseslint from "typescript-eslint";
import { afterEach, describe, expect, it } from "vitest";
import folderCycles from "./eslint-folder-cycles.mjs";

let root: string;

function tree(files: Record<string, string>): void {
  root = mkdtempSync(join(tmpdir(), "folder-cycles-"));
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), text);
  }
}

function findings(path: string, text: string, ignore: string[] = []): string[] {
  const linter = new Linter({ cwd: root });
  const messages = linter.verify(
    text,
    [
      {
        files: ["**/*.ts"],
        languageOptions: { parser: tseslint.parser },
        plugins: { local: folderCycles },
        rules: { "local/no-folder-cycles": ["error", { root: ".", ignore }] },
      },
    ],
    join(root, path),
  );
  return messages.map((message) => message.message);
}

afterEach(() => rmSync(root, { recursive: true, force: true }));

describe("no folder cycles", () => {
  it.each<[string, Record<string, string>, string[]]>([
    [
      "two folders through different files",
      { "a/x.ts": 'import { y } from "../b/y";', "b/y.ts": 'import { z } from "../a/z";', "a/z.ts": "" },
      ["Folder cycle: a → b → a. Move the shared part down or pass it in from above."],
    ],
    [
      "three folders, through a re-export and a dynamic import",
      {
        "a/x.ts": 'export * from "../b";',
        "b/index.ts": 'export { c } from "../c/c";',
        "c/c.ts": 'void import("../a/w");',
        "a/w.ts": "",
      },
      ["Folder cycle: a → b → c → a. Move the shared part down or pass it in from above."],
    ],
    ["layers that point one way", { "a/x.ts": 'import "../b/y";', "b/y.ts": 'import "../c/z";', "c/z.ts": "" }, []],
    ["a cycle inside one folder is not a folder cycle", { "a/x.ts": 'import "./y";', "a/y.ts": 'import "./x";' }, []],
  ])("%s", (_name, files, expected) => {
    tree(files);
    expect(findings("a/x.ts", files["a/x.ts"])).toEqual(expected);
  });

  it("leaves out an ignored folder, such as test helpers that reach everywhere", () => {
    const files = { "a/x.ts": 'import "../testing/t";', "testing/t.ts": 'import "../a/y";', "a/y.ts": "" };
    tree(files);
    expect(findings("a/x.ts", files["a/x.ts"], ["testing"])).toEqual([]);
  });
});
