#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>

namespace velka::updater {

class InstallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Replaces the executable at `target` with `contents`: writes a new file
// beside it with the old file's permission bits, flushes it to disk and
// renames it over `target`, so `target` is always either the old or the new
// file. `before_replacing`, when given, runs right before the rename; what
// it throws stops the replacement. Throws InstallError (with the old file
// in place) when the folder is not writable or any step fails.
void replace_executable(const std::filesystem::path& target, std::span<const std::uint8_t> contents,
                        const std::function<void()>& before_replacing = {});

}  // namespace velka::updater
