/*
 * Finds the asset that answers a requested path, and the MIME type for a file name. resolve_asset
 * decodes the path and tries candidates in order through the caller's `exists`, so it does no file
 * access of its own.
 */
#include "velka/asset_lookup.h"

#include <array>
#include <utility>

namespace velka {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must be there: in "%4" the test 0 + 2 < 2 fails and the percent sign is copied
    // as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]);
      int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        // Skips the two digits; "%41" gives 4 * 16 + 1 = 65, 'A'. Output is not decoded again, so
        // "%2541" becomes "%41".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::optional<std::string> resolve_asset(std::string_view requested_path,
                                         const std::function<bool(const std::string&)>& exists) {
  std::string_view trimmed = requested_path;
  // Done before decoding, so only a literal slash is cut, not one written as "%2F". "/" becomes
  // empty and leads to index.html.
  if (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  std::string path = percent_decode(trimmed);
  // "index.html%00.js" must not serve index.html under a script's name.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }

  // Order decides: "/docs/" tries docs, docs.html, docs/index.html, then the start page, which
  // thus answers unknown paths too.
  const std::array<std::string, 4> candidates = {path, path + ".html", path + "/index.html", "index.html"};
  for (const auto& candidate : candidates) {
    if (exists(candidate)) return candidate;
  }
  return std::nullopt;
}

std::string mime_type_for(std::string_view file_name) {
  static const std::array<std::pair<std::string_view, std::string_view>, 18> table = {{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".wasm", "application/wasm"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/vnd.microsoft.icon"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain"},
      {".wav", "audio/wav"},
      {".map", "application/json"},
      {".onnx", "application/octet-stream"},
  }};
  // Case matters: "A.PNG" matches nothing and gets the fallback type. No suffix here ends with
  // another one, so the table's order is free.
  for (const auto& [suffix, type] : table) {
    if (file_name.ends_with(suffix)) return std::string(type);
  }
  return "application/octet-stream";
}

}  // namespace velka
