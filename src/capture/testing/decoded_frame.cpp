/*
 * Turns a captured frame back into JPEG bytes and then into pixels, so callers can check what was
 * really encoded.
 */
#include "decoded_frame.h"

#include <glib.h>
#include <turbojpeg.h>

#include <memory>
#include <stdexcept>

#include "velka/glib_ptr.h"

namespace velka::testing {

std::vector<unsigned char> jpeg_bytes(const capture::CapturedFrame& frame) {
  gsize size = 0;
  // GLib allocates the decoded buffer; GPtr frees it with g_free once the bytes are copied into
  // the returned vector.
  const GPtr<guchar, g_free> bytes(g_base64_decode(frame.image_base64.c_str(), &size));
  return {bytes.get(), bytes.get() + size};
}

platform::PixelImage decode_frame(const capture::CapturedFrame& frame) {
  auto jpeg = jpeg_bytes(frame);
  std::unique_ptr<void, decltype(&tjDestroy)> decompressor(tjInitDecompress(), tjDestroy);
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colourspace = 0;
  // The header comes first because the buffer for the rows is sized from it: 64 × 48 needs 64 * 48
  // * 4 = 12288 bytes.
  if (tjDecompressHeader3(decompressor.get(), jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colourspace) !=
      0) {
    throw std::runtime_error(std::string("not a JPEG: ") + tjGetErrorStr2(decompressor.get()));
  }
  std::vector<std::uint8_t> rows(std::size_t(width) * height * 4);
  // Pitch 0 means rows of width * 4 bytes without padding, which matches that buffer.
  if (tjDecompress2(decompressor.get(), jpeg.data(), jpeg.size(), rows.data(), width, 0, height, TJPF_RGBX, 0) != 0) {
    throw std::runtime_error(std::string("cannot decode: ") + tjGetErrorStr2(decompressor.get()));
  }
  return platform::PixelImage::of(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                  platform::PixelLayout::Rgbx, std::move(rows));
}

}  // namespace velka::testing
