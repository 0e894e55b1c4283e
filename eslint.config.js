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
    extends: [js.configs.recommended, ...tseslint.configs.recommendedTypeChecked],
    languageOptions: {
      globals: { ...globals.browser, ...globals.node },
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    rules: {
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
      // Interfaces here declare callbacks in method form while every
      // implementation is an arrow function or a closure without `this`, and
      // handing such members on (store actions, injected dependencies) is the
      // usual style; the rule cannot see the implementations and flags them all.
      "@typescript-eslint/unbound-method": "off",
      // `async () => value` is the plain way to write a promise-returning
      // stand-in or bridge method; missing awaits that matter are caught by
      // no-floating-promises and no-misused-promises.
      "@typescript-eslint/require-await": "off",
      // Disagrees with the compiler here: it calls assertions needless that
      // tsc needs (widened literals in vi.hoisted objects) and would drop the
      // ones that give JSON answers their type, and its fixer breaks the build.
      "@typescript-eslint/no-unnecessary-type-assertion": "off",
    },
  },
  {
    // Tests read the JSON answers of the services under test, and the
    // assertions are what check their shape; typing each answer first would
    // only restate them. Product code keeps these rules.
    files: ["**/*.test.{ts,tsx}", "e2e/**/*.ts", "page/testing/**", "tools/devstack/test/**"],
    rules: {
      "@typescript-eslint/no-unsafe-argument": "off",
      "@typescript-eslint/no-unsafe-assignment": "off",
      "@typescript-eslint/no-unsafe-call": "off",
      "@typescript-eslint/no-unsafe-member-access": "off",
      "@typescript-eslint/no-unsafe-return": "off",
    },
  },
  {
    // Plain JavaScript belongs to no TypeScript project.
    files: ["**/*.mjs"],
    extends: [tseslint.configs.disableTypeChecked],
  },
  {
    // Product code never imports test-only code.
    files: ["page/**/*.{ts,tsx}"],
    ignores: ["page/**/*.test.{ts,tsx}", "page/testing/**", "page/test-setup.ts"],
    rules: {
      "no-restricted-imports": ["error", { patterns: [{ group: ["**/testing/*"], message: "Test-only code lives in page/testing, for tests only." }] }],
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
