#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "velka/result.h"

namespace velka {

// Replaces the file's whole contents with `text`: writes a temporary file
// beside it (mode 0600), flushes it to disk and renames it over the file, so
// a crash or power loss leaves either the old or the new contents. The
// directory must exist. Returns the error text on failure, when the file is
// left as it was.
Result<> replace_file_atomically(const std::filesystem::path& path, std::string_view text);

}  // namespace velka
