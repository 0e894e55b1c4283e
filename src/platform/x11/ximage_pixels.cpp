/*
 * Copies an X image into tightly packed RGBA bytes. The masks are turned into shifts once, then
 * each pixel is assembled into a number in the image's byte order and split by those shifts, so
 * the machine's own byte order plays no part.
 */
#include "velka/platform/x11/ximage_pixels.h"

#include <bit>
#include <cstdint>
#include <string>

#include "velka/platform/screen_capture.h"

namespace velka::platform::x11 {
namespace {

// Position of an 8-bit channel inside a 32-bit pixel.
int shift_of(unsigned long mask) {
  const int shift = std::countr_zero(static_cast<std::uint32_t>(mask));
  if (mask == 0 || (mask >> shift) != 0xff) {
    throw CaptureError("unsupported pixel format: channel mask " + std::to_string(mask));
  }
  return shift;
}

}  // namespace

RgbaImage rgba_from(const XImage& image, const Visual& visual) {
  if (image.format != ZPixmap || image.bits_per_pixel != 32) {
    throw CaptureError("unsupported pixel format: " + std::to_string(image.bits_per_pixel) + " bits per pixel");
  }
  const int red = shift_of(visual.red_mask);
  const int green = shift_of(visual.green_mask);
  const int blue = shift_of(visual.blue_mask);
  const bool has_alpha = image.depth == 32;
  // Alpha has no mask of its own and takes the bits the colours leave: with colours in 0x00ffffff
  // that is 0xff000000, a shift of 24. At other depths those bits carry no meaning, so the output
  // is made opaque.
  const int alpha = has_alpha ? shift_of(0xffffffffUL & ~(visual.red_mask | visual.green_mask | visual.blue_mask)) : 0;
  const bool lsb_first = image.byte_order == LSBFirst;

  RgbaImage rgba{static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height), {}};
  rgba.pixels.resize(std::size_t{rgba.width} * rgba.height * RgbaImage::kBytesPerPixel);
  std::uint8_t* out = rgba.pixels.data();
  for (int y = 0; y < image.height; ++y) {
    // Rows start bytes_per_line apart, which can be more than width * 4, so the input is placed
    // anew for each row while the output runs on.
    const auto* in = reinterpret_cast<const std::uint8_t*>(image.data) + std::size_t(y) * image.bytes_per_line;
    for (int x = 0; x < image.width; ++x, in += 4, out += 4) {
      // The top byte is widened before its shift, as shifting it by 24 in an int could reach the
      // sign bit.
      const std::uint32_t pixel = lsb_first ? in[0] | in[1] << 8 | in[2] << 16 | std::uint32_t(in[3]) << 24
                                            : in[3] | in[2] << 8 | in[1] << 16 | std::uint32_t(in[0]) << 24;
      // Storing into a byte keeps the low 8 bits, so no mask is needed.
      out[0] = pixel >> red;
      out[1] = pixel >> green;
      out[2] = pixel >> blue;
      out[3] = has_alpha ? std::uint8_t(pixel >> alpha) : 0xff;
    }
  }
  return rgba;
}

}  // namespace velka::platform::x11
