#pragma once

#include <string_view>

namespace velka {

// Writes `line` and a newline to standard error at once, so lines of
// different threads never interleave. Never throws.
void log_line(std::string_view line) noexcept;

}  // namespace velka
