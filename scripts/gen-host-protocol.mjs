#!/usr/bin/env node
// Writes the C++ side of the host protocol table (protocol/host-protocol.json):
//   node scripts/gen-host-protocol.mjs protocol/host-protocol.json OUT.h
// The page imports the JSON itself.
import { readFileSync, writeFileSync } from "node:fs";

const [input, output] = process.argv.slice(2);
const table = JSON.parse(readFileSync(input, "utf8"));

const ARG_TYPES = { string: "String", boolean: "Boolean", unsignedInteger: "UnsignedInteger", array: "Array" };
const quote = (text) => JSON.stringify(text);
// "shell:updater.download_and_install" -> updater_download_and_install
const identifier = (name) => name.replace(/^shell:/, "").replace(/[^A-Za-z0-9]+/g, "_");
const snake = (name) => name.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);

const commands = Object.entries(table.commands).map(([name, args]) => {
  const argEntries = Object.entries(args).map(([key, type]) => {
    if (!ARG_TYPES[type]) throw new Error(`${name}: unknown argument type ${type}`);
    return `{${quote(key)}, ArgType::${ARG_TYPES[type]}}`;
  });
  return `inline const CommandEntry ${identifier(name)}{${quote(name)}, {${argEntries.join(", ")}}};`;
});

const lines = [
  "#pragma once",
  "// Generated from protocol/host-protocol.json by scripts/gen-host-protocol.mjs: edit the table.",
  "",
  "#include <string>",
  "#include <vector>",
  "",
  '#include "velka/command_registry.h"',
  "",
  "namespace velka::protocol {",
  "",
  "// A command the page may call: its name and its arguments in the order the shell checks them.",
  "struct CommandEntry {",
  "  std::string name;",
  "  std::vector<ArgSpec> args;",
  "};",
  "",
  "namespace command {",
  ...commands,
  "}  // namespace command",
  "",
  "// Every command of the table, in its order.",
  `inline const std::vector<const CommandEntry*> kAllCommands{${Object.keys(table.commands)
    .map((name) => `&command::${identifier(name)}`)
    .join(", ")}};`,
  "",
  "namespace event {",
  ...Object.entries(table.events).map(([key, name]) => `inline constexpr const char* ${snake(key)} = ${quote(name)};`),
  "}  // namespace event",
  "",
  "// The echo canceller's source as the page finds it among the microphones.",
  `inline constexpr const char* kEchoCancelledMicrophone = ${quote(table.echoCancelledMicrophone)};`,
  "",
  "struct WindowSize {",
  "  int width;",
  "  int height;",
  "};",
  "namespace window_size {",
  ...Object.entries(table.windowSizes).map(([key, size]) => `inline constexpr WindowSize ${snake(key)}{${size.width}, ${size.height}};`),
  "}  // namespace window_size",
  "",
  "}  // namespace velka::protocol",
  "",
];
writeFileSync(output, lines.join("\n"));
