/*
 * Works out in which order a pixel's colour bytes lie in memory. Each channel mask becomes a byte
 * offset under the image's byte order, and the three offsets together are matched against the
 * known layouts.
 */
#include "velka/platform/x11/ximage_layout.h"

#include <bit>
#include <cstdint>
#include <string>

#include "velka/platform/screen_capture.h"

namespace velka::platform::x11 {
namespace {

// Which of the pixel's four bytes in memory holds the channel.
std::size_t byte_of(unsigned long mask, int byte_order) {
  // Mask 0xff0000 gives shift 16 and significance 2: byte 2 of an LSBFirst pixel, byte 3 - 2 = 1
  // of an MSBFirst one.
  const int shift = std::countr_zero(static_cast<std::uint32_t>(mask));
  // The channel must fill exactly one whole byte; a 10-bit channel leaves 0x3ff after the shift
  // and is refused.
  if (mask == 0 || shift % 8 != 0 || (mask >> shift) != 0xff) {
    throw CaptureError("unsupported pixel format: channel mask " + std::to_string(mask));
  }
  const std::size_t significance = shift / 8;
  return byte_order == LSBFirst ? significance : 3 - significance;
}

}  // namespace

PixelLayout layout_of(const XImage& image, const Visual& visual) {
  if (image.format != ZPixmap || image.bits_per_pixel != 32) {
    throw CaptureError("unsupported pixel format: " + std::to_string(image.bits_per_pixel) + " bits per pixel");
  }
  const ChannelOffsets found{byte_of(visual.red_mask, image.byte_order), byte_of(visual.green_mask, image.byte_order),
                             byte_of(visual.blue_mask, image.byte_order)};
  // The fourth byte is not compared, so alpha and padding give the same layout.
  for (PixelLayout layout : {PixelLayout::Rgbx, PixelLayout::Bgrx, PixelLayout::Xrgb, PixelLayout::Xbgr}) {
    const ChannelOffsets offsets = channel_offsets(layout);
    if (offsets.red == found.red && offsets.green == found.green && offsets.blue == found.blue) return layout;
  }
  throw CaptureError("unsupported pixel format: channel masks " + std::to_string(visual.red_mask) + ", " +
                     std::to_string(visual.green_mask) + ", " + std::to_string(visual.blue_mask));
}

}  // namespace velka::platform::x11
