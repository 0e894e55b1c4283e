/*
 * Checks version ordering with a table of lower and higher pairs, and parsing with accepted and
 * refused texts. Each pair goes through parse_version and then compare_versions, so an ordering
 * case also depends on both texts being valid.
 */
#include "velka/updater/version.h"

#include <gtest/gtest.h>

#include <ostream>

namespace velka::updater {
namespace {

// name becomes the suffix of the generated test's name, so it must be unique in the table and hold
// only letters, digits and underscores. The stream operator gives failure messages a readable form
// of the pair.
struct OrderCase {
  const char* name;
  const char* lower;
  const char* higher;
  friend std::ostream& operator<<(std::ostream& out, const OrderCase& c) { return out << c.lower << " < " << c.higher; }
};

class VersionOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VersionOrder, RanksAsSemanticVersionsDo) {
  const auto lower = parse_version(GetParam().lower);
  const auto higher = parse_version(GetParam().higher);
  // Dereferencing an empty optional is undefined, so a text that does not parse must end the test
  // here.
  ASSERT_TRUE(lower && higher);
  EXPECT_EQ(compare_versions(*lower, *higher), std::strong_ordering::less);
  // Swapping the arguments catches a comparison that is right in one direction only.
  EXPECT_EQ(compare_versions(*higher, *lower), std::strong_ordering::greater);
  EXPECT_EQ(compare_versions(*higher, *higher), std::strong_ordering::equal);
}

// Several pairs would come out reversed under a simpler rule: as text "10" sorts before "9", and
// "zzz" sorts after "aaa" although rc.1 against rc.2 has already decided. The large numbers are
// the two highest values of 64 unsigned bits.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionOrder,
    ::testing::Values(OrderCase{"patch", "0.1.2", "0.1.3"}, OrderCase{"minor_beats_patch", "0.1.99", "0.2.0"},
                      OrderCase{"major_beats_minor", "0.99.99", "1.0.0"},
                      OrderCase{"numeric_not_textual", "0.1.9", "0.1.10"},
                      OrderCase{"release_above_prerelease", "0.1.3-rc.1", "0.1.3"},
                      OrderCase{"prerelease_of_next_above_current", "0.1.2", "0.1.3-alpha"},
                      OrderCase{"prerelease_numeric_ids_numerically", "1.0.0-alpha.2", "1.0.0-alpha.10"},
                      OrderCase{"prerelease_numeric_below_alphanumeric", "1.0.0-alpha.1", "1.0.0-alpha.beta"},
                      OrderCase{"prerelease_shorter_below_longer", "1.0.0-alpha", "1.0.0-alpha.1"},
                      OrderCase{"prerelease_ascii_order", "1.0.0-beta", "1.0.0-rc"},
                      OrderCase{"build_metadata_last", "1.0.0", "1.0.0+build.1"},
                      OrderCase{"build_after_prerelease", "1.0.0-rc.1+zzz", "1.0.0-rc.2+aaa"},
                      OrderCase{"large_numbers", "18446744073709551614.0.0", "18446744073709551615.0.0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The last text is one above the 64-bit maximum, so it has a valid form but does not fit.
TEST(VersionParse, RefusesTextThatIsNotASemanticVersion) {
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "v1.2.3", "1.2.3-", "1.2.3-01", "1.2.3-a..b",
                           "1.2.3+", "1.2.3-a_b", " 1.2.3", "1.2.x", "18446744073709551616.0.0"}) {
    EXPECT_FALSE(parse_version(text)) << text;
  }
}

TEST(VersionParse, ReadsAllParts) {
  const auto version = parse_version("1.20.300-rc.1+exp.sha.5114f85");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->major, 1u);
  EXPECT_EQ(version->minor, 20u);
  EXPECT_EQ(version->patch, 300u);
  // Identifiers stay strings even when numeric, so "1" is not converted.
  EXPECT_EQ(version->prerelease, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(version->build, (std::vector<std::string>{"exp", "sha", "5114f85"}));
}

}  // namespace
}  // namespace velka::updater
