#include "velka/updater/install_gate.h"

#include <gtest/gtest.h>

#include "velka/updater/update_manifest.h"

namespace velka::updater {
namespace {

constexpr std::chrono::milliseconds kLimit(600000);

TEST(InstallGateTest, TheFirstOfTheInstallationAndItsTimeOutDecides) {
  InstallGate expired(kLimit);
  EXPECT_NO_THROW(expired.throw_if_expired());
  EXPECT_TRUE(expired.expire());
  EXPECT_THROW(expired.throw_if_expired(), UpdateError);
  EXPECT_THROW(expired.commit(), UpdateError);  // too late to replace anything
  expired.settle();
  EXPECT_THROW(expired.throw_if_expired(), UpdateError);

  InstallGate committed(kLimit);
  committed.commit();
  EXPECT_FALSE(committed.expire());  // the replaced file is the answer
  EXPECT_NO_THROW(committed.throw_if_expired());

  InstallGate failed(kLimit);
  failed.settle();
  EXPECT_FALSE(failed.expire());  // its own failure is the answer
}

}  // namespace
}  // namespace velka::updater
