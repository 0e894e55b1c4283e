/*
 * Keeps the token as the whole content of one file; a file that is absent, cannot be opened or is
 * empty counts as no token.
 */
#include "velka/capture/restore_token_store.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "velka/auth_storage/atomic_file.h"

namespace velka::capture {

std::optional<std::string> RestoreTokenFile::load() {
  std::ifstream in(path_);
  if (!in) return std::nullopt;
  std::string token((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (token.empty()) return std::nullopt;
  return token;
}

void RestoreTokenFile::save(const std::string& token) {
  // A folder error is dropped here; a failure is reported only through the write below.
  std::error_code ignored;
  std::filesystem::create_directories(path_.parent_path(), ignored);
  if (auto written = replace_file_atomically(path_, token); !written) {
    throw std::runtime_error("cannot keep the screen-sharing token: " + written.error());
  }
}

void RestoreTokenFile::clear() {
  // Taking an error_code keeps remove from throwing, as the interface promises.
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

}  // namespace velka::capture
