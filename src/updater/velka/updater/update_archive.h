#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace velka::updater {

class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Returns the contents of the regular file `name` at the root of a gzip
// tar archive ("name" or "./name"). Throws ArchiveError when the archive is
// not a readable gzip tar or holds no such file.
std::vector<std::uint8_t> extract_file_from_tar_gz(std::span<const std::uint8_t> archive, std::string_view name);

}  // namespace velka::updater
