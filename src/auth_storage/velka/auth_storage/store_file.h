#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velka {

// One entry of the store file: a sealed box, or the text itself.
struct StoredValue {
  bool encrypted;
  std::string value;

  bool operator==(const StoredValue&) const = default;
};

using StoreEntries = std::map<std::string, StoredValue>;

// A store file's entries, or why it has none to give.
struct StoreFileContents {
  std::optional<StoreEntries> entries;
  std::string problem;  // set when `entries` is absent
};

// The entries of a store file's text; no entries unless the whole text is
// one JSON object whose every member is an entry with a boolean `encrypted`
// and a string `value` (other members of an entry are ignored).
StoreFileContents parse_store_file(std::string_view text);

// Compact JSON, entries as {"encrypted":…,"value":…} in that member order.
std::string serialize_store_file(const StoreEntries& entries);

// The entries of the file at `path`; empty entries for a missing file. A
// file that is there but is not a readable store (not a regular file, a
// read error, not UTF-8, not a valid store) gives no entries and the reason.
// Never blocks on a FIFO or a device.
StoreFileContents load_store_file(const std::filesystem::path& path);

// Renames the file at `path` to "<name>.unreadable-<UTC time>" beside it and
// returns the new path; the error text when the rename fails.
struct SetAside {
  std::optional<std::filesystem::path> moved_to;
  std::string error;
};
SetAside set_store_file_aside(const std::filesystem::path& path, std::chrono::system_clock::time_point now);

}  // namespace velka
