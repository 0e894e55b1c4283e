/*
 * Checks how a PoisoningLock treats a failed section: an exception that escapes the callback makes
 * later sections throw PoisonedLockError, while a failure handed back as a return value leaves the
 * lock usable.
 */
#include "velka/auth_storage/poisoning_lock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velka {
namespace {

TEST(PoisoningLock, AnExceptionInsidePoisonsEveryLaterSection) {
  PoisoningLock<int> lock(1);
  EXPECT_EQ(lock.with([](int& value) { return ++value; }), 2);

  EXPECT_THROW(lock.with([](int& value) -> int {
    value = -1;  // left half-changed
    throw std::runtime_error("failed inside");
  }),
               std::runtime_error);

  // Two attempts show that the refusal itself does not clear the poison; the first exception's
  // text is reported both times.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      lock.with([](int& value) { return value; });
      FAIL() << "the value was reached through a poisoned lock";
    } catch (const PoisonedLockError& e) {
      EXPECT_STREQ(e.what(), "poisoned lock: another task failed inside");
    }
  }
}

TEST(PoisoningLock, FailuresReturnedAsValuesLeaveTheLockUsable) {
  PoisoningLock<int> lock(0);
  auto failed = lock.with([](int&) -> std::optional<std::string> { return "disk full"; });
  EXPECT_EQ(failed, "disk full");
  EXPECT_NO_THROW(lock.with([](int& value) { return value; }));
}

}  // namespace
}  // namespace velka
