#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "velka/platform/pixel_image.h"

namespace velka::testing {

// 0xRRGGBB of one pixel.
inline std::uint32_t colour_at(const platform::PixelImage& image, std::uint32_t x, std::uint32_t y) {
  const auto* p = image.pixel(x, y);
  const auto offsets = platform::channel_offsets(image.layout);
  return std::uint32_t{p[offsets.red]} << 16 | std::uint32_t{p[offsets.green]} << 8 | p[offsets.blue];
}

// Every layout with its name, for tables of cases.
inline constexpr std::pair<const char*, platform::PixelLayout> kAllLayouts[] = {
    {"RGBX", platform::PixelLayout::Rgbx},
    {"BGRX", platform::PixelLayout::Bgrx},
    {"XRGB", platform::PixelLayout::Xrgb},
    {"XBGR", platform::PixelLayout::Xbgr},
};

// Within `tolerance` on every channel, as a lossy encoding leaves colours.
inline bool near_colour(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(int((actual >> shift) & 0xff) - int((expected >> shift) & 0xff)) > tolerance) return false;
  }
  return true;
}

}  // namespace velka::testing
