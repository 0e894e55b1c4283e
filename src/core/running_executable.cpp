/*
 * Finds the path of the running program, and tells in words why a given path could not be started,
 * going from whether it exists through file type and execute permission to its first bytes.
 */
#include "velka/running_executable.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

namespace velka {
namespace {

constexpr std::string_view kElfMagic("\177ELF");
constexpr std::string_view kScriptMagic("#!");

// Whether the file starts as one of the two kinds of file the kernel starts.
bool has_program_header(const std::filesystem::path& path) {
  std::array<char, kElfMagic.size()> head{};
  std::ifstream file(path, std::ios::binary);
  file.read(head.data(), head.size());
  // gcount() limits the view to the bytes really read, so a two-byte file can still match `#!`,
  // while an empty or unreadable one gives an empty view that matches neither magic.
  const std::string_view start(head.data(), static_cast<std::size_t>(file.gcount()));
  return start == kElfMagic || start.starts_with(kScriptMagic);
}

}  // namespace

std::filesystem::path running_executable_path() { return std::filesystem::read_symlink("/proc/self/exe"); }

std::optional<std::string> unrunnable_reason(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error) return path.string() + ": " + error.message();
  if (!std::filesystem::is_regular_file(status)) return path.string() + " is not a regular file";
  if (::access(path.c_str(), X_OK) != 0) return path.string() + " is not executable: " + std::strerror(errno);
  if (!has_program_header(path)) return path.string() + " is not a program (neither an ELF file nor a script)";
  return std::nullopt;
}

}  // namespace velka
