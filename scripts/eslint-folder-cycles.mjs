// An ESLint rule that keeps the page's folders layered: no chain of imports
// may lead from a folder back into itself. A file-level cycle rule cannot see
// this, since folder cycles usually run through different files. Each import
// into another folder is checked against the folder graph of the whole tree,
// which is built once per lint run from the sources on disk.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import ts from "typescript";

const SOURCE = /\.tsx?$/;
const RESOLVED_SUFFIXES = ["", ".ts", ".tsx", "/index.ts", "/index.tsx"];

function sourceFiles(directory) {
  return readdirSync(directory).flatMap((name) => {
    const path = join(directory, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return SOURCE.test(name) ? [path] : [];
  });
}

function resolveImport(fromFile, specifier) {
  if (!specifier.startsWith(".")) return null;
  const base = resolve(dirname(fromFile), specifier);
  for (const suffix of RESOLVED_SUFFIXES) {
    const candidate = base + suffix;
    if (existsSync(candidate) && statSync(candidate).isFile()) return candidate;
  }
  return null;
}

/** The top folder of `file` under `root` ("main.tsx" for a file at the top), or null outside `root`. */
export function folderOf(root, file) {
  const path = relative(root, file);
  if (path.startsWith("..")) return null;
  return path.split(sep)[0];
}

/** Folder → folders it imports from, over every source under `root` outside the ignored folders. */
export function folderGraph(root, ignored) {
  const graph = new Map();
  for (const file of sourceFiles(root)) {
    const from = folderOf(root, file);
    if (ignored.includes(from)) continue;
    const { importedFiles } = ts.preProcessFile(readFileSync(file, "utf8"), true, true);
    for (const { fileName } of importedFiles) {
      const target = resolveImport(file, fileName);
      const to = target && folderOf(root, target);
      if (!to || to === from || ignored.includes(to)) continue;
      if (!graph.has(from)) graph.set(from, new Set());
      graph.get(from).add(to);
    }
  }
  return graph;
}

/** A path of folders from `start` to `goal` along the graph's edges, or null. */
export function pathBetween(graph, start, goal) {
  const cameFrom = new Map([[start, null]]);
  const queue = [start];
  while (queue.length > 0) {
    const folder = queue.shift();
    if (folder === goal) {
      const path = [];
      for (let step = goal; step !== null; step = cameFrom.get(step)) path.unshift(step);
      return path;
    }
    for (const next of graph.get(folder) ?? []) {
      if (!cameFrom.has(next)) {
        cameFrom.set(next, folder);
        queue.push(next);
      }
    }
  }
  return null;
}

const graphs = new Map();

export const noFolderCycles = {
  meta: {
    type: "problem",
    docs: { description: "Forbids imports that close a cycle between the top folders of a source tree." },
    schema: [
      {
        type: "object",
        properties: { root: { type: "string" }, ignore: { type: "array", items: { type: "string" } } },
        required: ["root"],
        additionalProperties: false,
      },
    ],
    messages: { cycle: "Folder cycle: {{path}}. Move the shared part down or pass it in from above." },
  },
  create(context) {
    const { root: rootOption, ignore = [] } = context.options[0];
    const root = resolve(context.cwd, rootOption);
    const from = folderOf(root, context.filename);
    if (!from || ignore.includes(from)) return {};
    const key = `${root}\0${ignore.join("\0")}`;
    if (!graphs.has(key)) graphs.set(key, folderGraph(root, ignore));
    const graph = graphs.get(key);

    function check(node) {
      if (typeof node.source?.value !== "string") return;
      const target = resolveImport(context.filename, node.source.value);
      const to = target && folderOf(root, target);
      if (!to || to === from || ignore.includes(to)) return;
      const back = pathBetween(graph, to, from);
      if (back) context.report({ node: node.source, messageId: "cycle", data: { path: [from, ...back].join(" → ") } });
    }
    return {
      ImportDeclaration: check,
      ExportNamedDeclaration: check,
      ExportAllDeclaration: check,
      ImportExpression: check,
    };
  },
};

export default { rules: { "no-folder-cycles": noFolderCycles } };
