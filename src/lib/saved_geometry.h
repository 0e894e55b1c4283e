#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

namespace velka {

// The normal window's geometry, kept while the window is in wipe mode.
struct WindowGeometry {
  std::uint32_t width;  // inner size, physical pixels
  std::uint32_t height;
  std::int32_t x;  // outer position, physical pixels
  std::int32_t y;
};

struct SavedGeometry {
  std::mutex mutex;
  std::optional<WindowGeometry> value;
};

}  // namespace velka
