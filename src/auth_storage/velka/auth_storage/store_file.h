#pragma once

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

// The entries of a store file's text; nullopt unless the whole text is one
// JSON object whose every member is an entry with a boolean `encrypted` and
// a string `value` (other members of an entry are ignored).
std::optional<StoreEntries> parse_store_file(std::string_view text);

// Compact JSON, entries as {"encrypted":…,"value":…} in that member order.
std::string serialize_store_file(const StoreEntries& entries);

// The entries of the file at `path`; empty when it is missing, unreadable,
// not UTF-8 or not a valid store.
StoreEntries load_store_file(const std::filesystem::path& path);

}  // namespace velka
