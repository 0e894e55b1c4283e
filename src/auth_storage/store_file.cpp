#include "velka/auth_storage/store_file.h"

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "velka/auth_storage/utf8.h"

namespace velka {
namespace {

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Stdio rather than streams: a read error (e.g. the path is a directory)
// must come back as a value, not as an exception.
std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  std::string text;
  char buffer[16384];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) text.append(buffer, n);
  if (std::ferror(file.get())) return std::nullopt;
  return text;
}

}  // namespace

std::optional<StoreEntries> parse_store_file(std::string_view text) {
  const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  StoreEntries entries;
  for (const auto& [key, entry] : json.items()) {
    if (!entry.is_object()) return std::nullopt;
    const auto encrypted = entry.find("encrypted");
    const auto value = entry.find("value");
    if (encrypted == entry.end() || !encrypted->is_boolean()) return std::nullopt;
    if (value == entry.end() || !value->is_string()) return std::nullopt;
    entries.emplace(key, StoredValue{encrypted->get<bool>(), value->get<std::string>()});
  }
  return entries;
}

std::string serialize_store_file(const StoreEntries& entries) {
  // Written by hand so the entry members keep their order.
  std::string text = "{";
  for (const auto& [key, entry] : entries) {
    if (text.size() > 1) text += ',';
    text += nlohmann::json(key).dump();
    text += entry.encrypted ? R"(:{"encrypted":true,"value":)" : R"(:{"encrypted":false,"value":)";
    text += nlohmann::json(entry.value).dump();
    text += '}';
  }
  text += '}';
  return text;
}

StoreEntries load_store_file(const std::filesystem::path& path) {
  const auto text = read_whole_file(path);
  if (!text || !is_valid_utf8(*text)) return {};
  return parse_store_file(*text).value_or(StoreEntries{});
}

}  // namespace velka
