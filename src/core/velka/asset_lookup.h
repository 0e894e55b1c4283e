#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velka {

// Resolves a requested page path to a packaged file name (no leading "/").
// The page is a single-page app: unknown paths fall back to index.html.
// Returns nullopt when not even index.html exists, or when the decoded path
// holds a NUL ("asset not found").
std::optional<std::string> resolve_asset(std::string_view requested_path,
                                         const std::function<bool(const std::string&)>& exists);

// Percent-decodes a URL path; malformed escapes are kept as they are.
std::string percent_decode(std::string_view text);

// MIME type for a packaged file, judged by its name.
std::string mime_type_for(std::string_view file_name);

}  // namespace velka
