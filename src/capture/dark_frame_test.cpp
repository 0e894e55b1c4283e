#include "velka/capture/dark_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_screen.h"

namespace velka::capture {
namespace {

using platform::RgbaImage;

// 97 pixels a row, so the 1000 samples are the first pixel of each row.
RgbaImage rows_dark_except(std::uint32_t bright_rows) {
  RgbaImage image = testing::solid_image(97, 1000, 0);
  for (std::uint32_t row = 0; row < bright_rows; ++row) {
    std::fill_n(image.pixels.begin() + row * 97 * 4, 97 * 4, 0x80);
  }
  return image;
}

TEST(DarkFrameTest, AtLeast995PerMilleOfSamplesAtOrBelow7IsDark) {
  struct Case {
    std::string name;
    RgbaImage image;
    bool dark;
  };
  const Case cases[] = {
      {"99.4 % dark samples", rows_dark_except(6), false},
      {"99.5 % dark samples", rows_dark_except(5), true},
      {"all 7, 7, 7", testing::solid_image(64, 64, 7), true},
      {"one channel at 8",
       [] {
         RgbaImage image = testing::solid_image(64, 64, 0);
         for (std::size_t i = 2; i < image.pixels.size(); i += 4) image.pixels[i] = 8;
         return image;
       }(),
       false},
      {"bright pixels between the samples do not count",
       [] {
         RgbaImage image = testing::solid_image(97, 10, 0xff);
         for (std::uint32_t row = 0; row < 10; ++row) std::fill_n(image.pixels.begin() + row * 97 * 4, 4, 0);
         return image;
       }(),
       true},
      {"no pixels", RgbaImage{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_dark_frame(c.image), c.dark) << c.name;
}

}  // namespace
}  // namespace velka::capture
