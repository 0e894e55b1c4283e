/*
 * Derives two candidate folders from the executable's path and returns the first that exists.
 */
#include "velka/web_extensions_dir.h"

#include <system_error>

#include "velka/build_config.h"

namespace velka {

std::optional<std::filesystem::path> find_web_extensions_dir(const std::filesystem::path& executable) {
  const std::filesystem::path beside = executable.parent_path();
  for (const std::filesystem::path& dir :
       {beside / build::web_extensions_build_dir, beside.parent_path() / build::web_extensions_install_dir}) {
    std::error_code error;
    // The error_code overload makes an unreadable candidate count as absent instead of throwing.
    if (std::filesystem::is_directory(dir, error)) return dir;
  }
  return std::nullopt;
}

}  // namespace velka
