#pragma once

#include <filesystem>
#include <optional>

namespace velka {

// The folder of the app's web process extension for the executable at
// `executable`: `web-extensions` beside it in a build tree, else
// `lib/velka-chat/web-extensions` under the prefix it is installed in
// (`<prefix>/bin/velka-chat`). Returns nullopt when neither folder exists.
std::optional<std::filesystem::path> find_web_extensions_dir(const std::filesystem::path& executable);

}  // namespace velka
