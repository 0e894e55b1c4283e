#include "velka/capture/encode_frame.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>

#include "colour_probe.h"
#include "decoded_frame.h"

namespace velka::capture {
namespace {

using platform::PixelImage;
using platform::PixelLayout;

constexpr std::uint32_t kRed = 0xc81e1e;
constexpr std::uint32_t kBlue = 0x1e3cc8;

// Left half red, right half blue, every padding byte 0 as an alpha of 0
// would be: a blend with the alpha would come out black. Rows carry
// `row_padding` bytes of bright junk after their pixels.
PixelImage two_halves(PixelLayout layout, std::size_t row_padding = 0) {
  const std::size_t row_bytes = 120 * 4 + row_padding;
  std::vector<std::uint8_t> rows(row_bytes * 80, 0xff);
  const auto offsets = platform::channel_offsets(layout);
  for (std::size_t y = 0; y < 80; ++y) {
    for (std::size_t x = 0; x < 120; ++x) {
      const std::uint32_t rgb = x < 60 ? kRed : kBlue;
      std::uint8_t* p = &rows[y * row_bytes + x * 4];
      std::fill_n(p, 4, 0);
      p[offsets.red] = rgb >> 16;
      p[offsets.green] = rgb >> 8;
      p[offsets.blue] = rgb;
    }
  }
  PixelImage image = PixelImage::of(120, 80, layout, std::move(rows));
  image.row_bytes = row_bytes;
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
  const CapturedFrame frame = encode_frame(two_halves(PixelLayout::Bgrx));
  EXPECT_EQ(frame.mime_type, "image/jpeg");
  EXPECT_EQ(frame.image_base64.size() % 4, 0u);
  EXPECT_TRUE(std::regex_match(frame.image_base64, std::regex("[A-Za-z0-9+/]+={0,2}")));

  const auto jpeg = testing::jpeg_bytes(frame);
  ASSERT_GE(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[0], 0xff);
  EXPECT_EQ(jpeg[1], 0xd8);
  EXPECT_EQ(first_quantisation_value(jpeg), 8);

  const PixelImage decoded = testing::decode_frame(frame);
  EXPECT_EQ(decoded.width, 120u);
  EXPECT_EQ(decoded.height, 80u);
  EXPECT_TRUE(testing::near_colour(testing::colour_at(decoded, 20, 40), kRed, 12));
  EXPECT_TRUE(testing::near_colour(testing::colour_at(decoded, 100, 40), kBlue, 12));
}

TEST(EncodeFrameTest, ReadsEveryLayoutTheServerMayUseAndSkipsRowPadding) {
  for (const auto& [name, layout] : testing::kAllLayouts) {
    for (std::size_t row_padding : {0, 8}) {
      SCOPED_TRACE(std::string(name) + " with " + std::to_string(row_padding) + " bytes of row padding");
      const PixelImage decoded = testing::decode_frame(encode_frame(two_halves(layout, row_padding)));
      ASSERT_EQ(decoded.width, 120u);
      for (std::uint32_t y : {0u, 40u, 79u}) {
        EXPECT_TRUE(testing::near_colour(testing::colour_at(decoded, 20, y), kRed, 12)) << "row " << y;
        EXPECT_TRUE(testing::near_colour(testing::colour_at(decoded, 100, y), kBlue, 12)) << "row " << y;
      }
    }
  }
}

TEST(EncodeFrameTest, RejectsImagesWithoutPixels) {
  for (const PixelImage& empty :
       {PixelImage{.width = 0, .height = 10}, PixelImage{.width = 10, .height = 0}, PixelImage{}}) {
    try {
      encode_frame(empty);
      ADD_FAILURE() << empty.width << " x " << empty.height << " was encoded";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "empty capture image");
    }
  }
}

TEST(EncodeFrameTest, RejectsPixelsShorterThanTheirSize) {
  PixelImage short_rows = PixelImage::of(100, 100, PixelLayout::Rgbx, std::vector<std::uint8_t>(100 * 100 * 4));
  short_rows.row_bytes = 100 * 4 - 1;
  const PixelImage cases[] = {
      PixelImage::of(100, 100, PixelLayout::Rgbx, std::vector<std::uint8_t>(16)),
      PixelImage::of(100, 100, PixelLayout::Rgbx, std::vector<std::uint8_t>(100 * 100 * 4 - 1)),
      short_rows,
  };
  for (const auto& image : cases) EXPECT_THROW(encode_frame(image), std::runtime_error);
}

}  // namespace
}  // namespace velka::capture
