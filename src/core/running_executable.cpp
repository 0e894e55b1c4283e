#include "velka/running_executable.h"

namespace velka {

std::filesystem::path running_executable_path() { return std::filesystem::read_symlink("/proc/self/exe"); }

}  // namespace velka
