#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace velka::platform {

// Where the red, green and blue bytes sit within a 4-byte pixel in memory;
// the fourth byte is padding or alpha and is never read. These are the
// layouts X servers use for 24- and 32-bit visuals, and the JPEG encoder
// takes each of them as it is.
enum class PixelLayout { Rgbx, Bgrx, Xrgb, Xbgr };

struct ChannelOffsets {
  std::size_t red;
  std::size_t green;
  std::size_t blue;
};

constexpr ChannelOffsets channel_offsets(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Rgbx:
      return {0, 1, 2};
    case PixelLayout::Bgrx:
      return {2, 1, 0};
    case PixelLayout::Xrgb:
      return {1, 2, 3};
    case PixelLayout::Xbgr:
      return {3, 2, 1};
  }
  return {0, 1, 2};
}

// 8-bit pixels of 4 bytes, rows top to bottom, as the capture layer got
// them (the display's pixel size, the server's own layout). The bytes may
// live in memory shared with the X server; `storage` keeps them alive, so a
// copy of the image is cheap and stays valid on its own.
struct PixelImage {
  static constexpr std::size_t kBytesPerPixel = 4;

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t row_bytes = 0;  // from the start of one row to the next
  PixelLayout layout = PixelLayout::Rgbx;
  std::span<const std::uint8_t> bytes{};
  std::shared_ptr<const void> storage{};

  // Takes over unpadded rows.
  static PixelImage of(std::uint32_t width, std::uint32_t height, PixelLayout layout, std::vector<std::uint8_t> rows) {
    auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(rows));
    return PixelImage{width, height, std::size_t{width} * kBytesPerPixel, layout, *owned, owned};
  }

  // Whether `bytes` holds every row the size and row length promise.
  bool complete() const {
    const std::size_t row = std::size_t{width} * kBytesPerPixel;
    return row_bytes >= row && (height == 0 || bytes.size() >= (std::size_t{height} - 1) * row_bytes + row);
  }

  // The first byte of pixel (x, y); the image must be complete.
  const std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) const {
    return bytes.data() + std::size_t{y} * row_bytes + std::size_t{x} * kBytesPerPixel;
  }
};

}  // namespace velka::platform
