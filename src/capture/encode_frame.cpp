#include "velka/capture/encode_frame.h"

#include <glib.h>
#include <turbojpeg.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "velka/glib_ptr.h"

namespace velka::capture {
namespace {

constexpr int kJpegQuality = 75;

struct DestroyCompressor {
  void operator()(void* handle) const { tjDestroy(handle); }
};
struct FreeJpeg {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

std::string base64(const unsigned char* data, unsigned long size) {
  const GCharPtr text(g_base64_encode(data, size));
  return text.get();
}

}  // namespace

CapturedFrame encode_frame(const platform::RgbaImage& image) {
  if (image.width == 0 || image.height == 0) throw std::runtime_error("empty capture image");
  const std::size_t expected = std::size_t{image.width} * image.height * platform::RgbaImage::kBytesPerPixel;
  if (image.pixels.size() != expected) {
    throw std::runtime_error("capture image holds " + std::to_string(image.pixels.size()) + " bytes, not " +
                             std::to_string(expected));
  }

  std::unique_ptr<void, DestroyCompressor> compressor(tjInitCompress());
  if (!compressor) throw std::runtime_error(tjGetErrorStr2(nullptr));
  unsigned char* jpeg = nullptr;
  unsigned long jpeg_size = 0;
  // RGBX reads the alpha byte as padding: alpha is dropped, not blended.
  const int status =
      tjCompress2(compressor.get(), image.pixels.data(), static_cast<int>(image.width), 0,
                  static_cast<int>(image.height), TJPF_RGBX, &jpeg, &jpeg_size, TJSAMP_420, kJpegQuality, 0);
  std::unique_ptr<unsigned char, FreeJpeg> owned(jpeg);
  if (status != 0) throw std::runtime_error(tjGetErrorStr2(compressor.get()));
  return CapturedFrame{base64(owned.get(), jpeg_size), kJpegMimeType};
}

}  // namespace velka::capture
