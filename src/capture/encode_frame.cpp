#include "velka/capture/encode_frame.h"

#include <glib.h>
#include <turbojpeg.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "velka/glib_ptr.h"
#include "velka/owned.h"

namespace velka::capture {
namespace {

constexpr int kJpegQuality = 75;

int encoder_format(platform::PixelLayout layout) {
  switch (layout) {
    case platform::PixelLayout::Rgbx:
      return TJPF_RGBX;
    case platform::PixelLayout::Bgrx:
      return TJPF_BGRX;
    case platform::PixelLayout::Xrgb:
      return TJPF_XRGB;
    case platform::PixelLayout::Xbgr:
      return TJPF_XBGR;
  }
  throw std::logic_error("unknown pixel layout");
}

// Standard Base64 with padding, written straight into the text it returns.
std::string base64(const unsigned char* data, unsigned long size) {
  // The bound GLib asks for, plus what closing may add.
  std::string text((size / 3 + 1) * 4 + 8, '\0');
  gint state = 0;
  gint save = 0;
  gsize length = g_base64_encode_step(data, size, FALSE, text.data(), &state, &save);
  length += g_base64_encode_close(FALSE, text.data() + length, &state, &save);
  text.resize(length);
  return text;
}

}  // namespace

CapturedFrame encode_frame(const platform::PixelImage& image) {
  if (image.width == 0 || image.height == 0) throw std::runtime_error("empty capture image");
  if (!image.complete()) {
    throw std::runtime_error("capture image holds " + std::to_string(image.bytes.size()) + " bytes, too few for " +
                             std::to_string(image.width) + " x " + std::to_string(image.height));
  }

  Owned<void, tjDestroy> compressor(tjInitCompress());
  if (!compressor) throw std::runtime_error(tjGetErrorStr2(nullptr));
  unsigned char* jpeg = nullptr;
  unsigned long jpeg_size = 0;
  // Straight from the capture's own layout; the padding or alpha byte is
  // skipped, so alpha is dropped, not blended.
  const int status = tjCompress2(compressor.get(), image.bytes.data(), static_cast<int>(image.width),
                                 static_cast<int>(image.row_bytes), static_cast<int>(image.height),
                                 encoder_format(image.layout), &jpeg, &jpeg_size, TJSAMP_420, kJpegQuality, 0);
  Owned<unsigned char, tjFree> owned(jpeg);
  if (status != 0) throw std::runtime_error(tjGetErrorStr2(compressor.get()));
  return CapturedFrame{base64(owned.get(), jpeg_size), kJpegMimeType};
}

}  // namespace velka::capture
