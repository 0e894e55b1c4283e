#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velka::platform {

// 8-bit RGBA pixels, row-major without padding, at the display's pixel size.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;

  static constexpr std::size_t kBytesPerPixel = 4;
};

}  // namespace velka::platform
