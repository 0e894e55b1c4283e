#pragma once

#include <cstdint>

namespace velka::capture {

// A window on the normal level of another process that may be the one the
// user works in.
struct NormalWindow {
  double width;   // points
  double height;  // points
  std::uint32_t window_id;
  std::int32_t owner_pid;
  bool has_title;
};

}  // namespace velka::capture
