#include "velka/capture/encode_frame.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>

#include "colour_probe.h"
#include "decoded_frame.h"

namespace velka::capture {
namespace {

using platform::RgbaImage;

constexpr std::uint32_t kRed = 0xc81e1e;
constexpr std::uint32_t kBlue = 0x1e3cc8;

// Left half red, right half blue, every alpha 0: a blend with the alpha
// would come out black.
RgbaImage two_halves() {
  RgbaImage image{120, 80, std::vector<std::uint8_t>(120 * 80 * 4)};
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint32_t rgb = x < 60 ? kRed : kBlue;
      std::uint8_t* p = &image.pixels[(y * image.width + x) * 4];
      p[0] = rgb >> 16;
      p[1] = rgb >> 8;
      p[2] = rgb;
      p[3] = 0;
    }
  }
  return image;
}

// The first value of the first quantisation table: 8 at quality 75 for
// the standard luminance table.
int first_quantisation_value(const std::vector<unsigned char>& jpeg) {
  for (std::size_t i = 0; i + 5 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xff && jpeg[i + 1] == 0xdb) return jpeg[i + 5];
  }
  return -1;
}

TEST(EncodeFrameTest, FullSizeJpegAtQuality75InStandardBase64WithAlphaDropped) {
  const CapturedFrame frame = encode_frame(two_halves());
  EXPECT_EQ(frame.mime_type, "image/jpeg");
  EXPECT_EQ(frame.image_base64.size() % 4, 0u);
  EXPECT_TRUE(std::regex_match(frame.image_base64, std::regex("[A-Za-z0-9+/]+={0,2}")));

  const auto jpeg = testing::jpeg_bytes(frame);
  ASSERT_GE(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[0], 0xff);
  EXPECT_EQ(jpeg[1], 0xd8);
  EXPECT_EQ(first_quantisation_value(jpeg), 8);

  const RgbaImage decoded = testing::decode_frame(frame);
  EXPECT_EQ(decoded.width, 120u);
  EXPECT_EQ(decoded.height, 80u);
  EXPECT_TRUE(testing::near_colour(testing::colour_at(decoded, 20, 40), kRed, 12));
  EXPECT_TRUE(testing::near_colour(testing::colour_at(decoded, 100, 40), kBlue, 12));
}

TEST(EncodeFrameTest, RejectsImagesWithoutPixels) {
  for (const RgbaImage& empty : {RgbaImage{0, 10, {}}, RgbaImage{10, 0, {}}, RgbaImage{}}) {
    try {
      encode_frame(empty);
      ADD_FAILURE() << empty.width << " x " << empty.height << " was encoded";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "empty capture image");
    }
  }
}

TEST(EncodeFrameTest, RejectsAPixelBufferShorterThanItsSize) {
  EXPECT_THROW(encode_frame(RgbaImage{100, 100, std::vector<std::uint8_t>(16)}), std::runtime_error);
}

}  // namespace
}  // namespace velka::capture
