#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velka {

// The path of this process's executable file as it was started. Read it at
// start-up: once the file is replaced, the kernel reports it as deleted.
// Throws std::filesystem::filesystem_error when it cannot be read.
std::filesystem::path running_executable_path();

// Why the file at `path` cannot be started as a program: it is missing, not
// a regular file, not executable by this user, or neither an ELF file nor a
// script. Returns nullopt when nothing short of running it says it will fail.
std::optional<std::string> unrunnable_reason(const std::filesystem::path& path);

}  // namespace velka
