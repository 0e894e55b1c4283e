// Lints the page, the end-to-end tests, the devstack and the build config:
//   npx eslint page e2e tools/devstack config
import js from "@eslint/js";
import { createNodeResolver, importX } from "eslint-plugin-import-x";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";
import folderCycles from "./scripts/eslint-folder-cycles.mjs";

export default tseslint.config(
  { ignores: ["**/node_modules/", "build/", "page/dist/"] },
  {
    files: ["page/**/*.{ts,tsx}", "e2e/**/*.ts", "tools/devstack/**/*.ts", "config/**/*.{ts,mjs}"],
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    rules: {
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
  {
    // Product code never imports test-only code.
    files: ["page/**/*.{ts,tsx}"],
    ignores: ["page/**/*.test.{ts,tsx}", "page/testing/**", "page/test-setup.ts"],
    rules: {
      "no-restricted-imports": [
        "error",
        { patterns: [{ group: ["**/testing/*"], message: "Test-only code lives in page/testing, for tests only." }] },
      ],
    },
  },
  {
    // The page's folders are layers: no file cycle, and no cycle between
    // folders either. The test helpers reach into every folder and are left out.
    files: ["page/**/*.{ts,tsx}"],
    plugins: { "import-x": importX, local: folderCycles },
    settings: {
      "import-x/extensions": [".ts", ".tsx"],
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      "import-x/resolver-next": [createNodeResolver({ extensions: [".ts", ".tsx", ".js"] })],
    },
    rules: {
      "import-x/no-cycle": ["error", { includeTypes: true }],
      "local/no-folder-cycles": ["error", { root: "page", ignore: ["testing"] }],
    },
  },
  {
    files: ["page/**/*.tsx", "page/**/use-*.ts"],
    extends: [reactHooks.configs.flat.recommended],
  },
);
