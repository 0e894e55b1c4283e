#include "velka/capture/dark_frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "colour_probe.h"
#include "fake_screen.h"

namespace velka::capture {
namespace {

using platform::PixelImage;
using platform::PixelLayout;

// A width × height image with `row_bytes` per row, every byte `fill`, then
// changed by `paint` (given the rows and the row length).
PixelImage image_of(std::uint32_t width, std::uint32_t height, std::size_t row_bytes, PixelLayout layout,
                    std::uint8_t fill, const std::function<void(std::vector<std::uint8_t>&)>& paint = {}) {
  std::vector<std::uint8_t> rows(row_bytes * height, fill);
  if (paint) paint(rows);
  PixelImage image = PixelImage::of(width, height, layout, std::move(rows));
  image.row_bytes = row_bytes;
  return image;
}

// 97 pixels a row, so the 1000 samples are the first pixel of each row.
PixelImage rows_dark_except(std::uint32_t bright_rows) {
  return image_of(97, 1000, 97 * 4, PixelLayout::Rgbx, 0,
                  [&](auto& rows) { std::fill_n(rows.begin(), bright_rows * 97 * 4, 0x80); });
}

TEST(DarkFrameTest, AtLeast995PerMilleOfSamplesAtOrBelow7IsDark) {
  struct Case {
    std::string name;
    PixelImage image;
    bool dark;
  };
  const Case cases[] = {
      {"99.4 % dark samples", rows_dark_except(6), false},
      {"99.5 % dark samples", rows_dark_except(5), true},
      {"all 7, 7, 7", testing::solid_image(64, 64, 7), true},
      {"one channel at 8",
       image_of(64, 64, 64 * 4, PixelLayout::Rgbx, 0,
                [](auto& rows) {
                  for (std::size_t i = 2; i < rows.size(); i += 4) rows[i] = 8;
                }),
       false},
      {"bright pixels between the samples do not count",
       image_of(97, 10, 97 * 4, PixelLayout::Rgbx, 0xff,
                [](auto& rows) {
                  for (std::size_t row = 0; row < 10; ++row) std::fill_n(rows.begin() + row * 97 * 4, 4, 0);
                }),
       true},
      {"no pixels", PixelImage{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_dark_frame(c.image), c.dark) << c.name;
}

// Black pixels whose padding byte is bright, in each layout: only the colour
// bytes count. A bright colour byte in the same layouts is not dark.
TEST(DarkFrameTest, ReadsTheColourBytesOfEachLayoutAndSkipsRowPadding) {
  for (const auto& [name, layout] : testing::kAllLayouts) {
    const auto [red, green, blue] = platform::channel_offsets(layout);
    const std::size_t padding_byte = 0 + 1 + 2 + 3 - red - green - blue;  // the one byte left
    const auto padding_bright = [&](auto& rows) {
      for (std::size_t i = padding_byte; i < rows.size(); i += 4) rows[i] = 0xff;
    };
    EXPECT_TRUE(is_dark_frame(image_of(64, 64, 64 * 4, layout, 0, padding_bright))) << name;
    const auto blue_bright = [&](auto& rows) {
      for (std::size_t i = blue; i < rows.size(); i += 4) rows[i] = 0x80;
    };
    EXPECT_FALSE(is_dark_frame(image_of(64, 64, 64 * 4, layout, 0, blue_bright))) << name;
  }

  // Rows 8 bytes longer than their pixels, all bright but the first pixel of
  // each row: sample k is that pixel only if the padding is skipped.
  const auto first_pixels_dark = [](auto& rows) {
    for (std::size_t row = 0; row < 10; ++row) std::fill_n(rows.begin() + row * (97 * 4 + 8), 4, 0);
  };
  EXPECT_TRUE(is_dark_frame(image_of(97, 10, 97 * 4 + 8, PixelLayout::Rgbx, 0xff, first_pixels_dark)));
}

}  // namespace
}  // namespace velka::capture
