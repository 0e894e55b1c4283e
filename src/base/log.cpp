#include "velka/log.h"

#include <cstdio>

namespace velka {

void log_line(std::string_view line) noexcept {
  // One locked stdio call per line: flockfile keeps other threads' lines out.
  std::FILE* out = stderr;
  flockfile(out);
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
  std::fflush(out);
  funlockfile(out);
}

}  // namespace velka
