/*
 * Checks that a Result keeps its value and its error text apart, that asking for the side it does
 * not hold throws, and that a move-only value can be taken out.
 */
#include "velka/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace velka {
namespace {

Result<std::string> read_name(bool works) {
  // The Error wrapper picks the failing side; a bare string would become the value.
  if (!works) return Error{"the name is gone"};
  return std::string("velka");
}

TEST(Result, AStringValueAndAnErrorTextStayApart) {
  const auto good = read_name(true);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.value(), "velka");
  EXPECT_THROW((void)good.error(), std::logic_error);

  const auto bad = read_name(false);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "the name is gone");
  EXPECT_THROW((void)bad.value(), std::logic_error);
}

TEST(Result, VoidResultIsSuccessUnlessGivenAnError) {
  EXPECT_TRUE(Result<>{}.ok());
  EXPECT_THROW((void)Result<>{}.error(), std::logic_error);

  const Result<> failed = Error{""};  // an empty text is still a failure
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "");
}

TEST(Result, MovesItsValueOut) {
  Result<std::unique_ptr<int>> owned = std::make_unique<int>(7);
  // unique_ptr cannot be copied, so this compiles only through the rvalue overload of value().
  const auto taken = std::move(owned).value();
  EXPECT_EQ(*taken, 7);
}

}  // namespace
}  // namespace velka
