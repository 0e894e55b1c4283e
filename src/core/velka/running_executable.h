#pragma once

#include <filesystem>

namespace velka {

// The path of this process's executable file as it was started. Read it at
// start-up: once the file is replaced, the kernel reports it as deleted.
// Throws std::filesystem::filesystem_error when it cannot be read.
std::filesystem::path running_executable_path();

}  // namespace velka
