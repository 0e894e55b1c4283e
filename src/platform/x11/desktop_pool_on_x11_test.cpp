#include <gtest/gtest.h>

#include "velka/platform/x11/desktop_pool.h"
#include "x11_session_test.h"

namespace velka::platform::x11 {
namespace {

using DesktopPoolTest = velka::testing::X11SessionTest;

TEST_F(DesktopPoolTest, LendsEachCallerItsOwnConnectionAndKeepsThemForLaterCalls) {
  DesktopPool pool;
  const X11Desktop* first = nullptr;
  const X11Desktop* second = nullptr;
  {
    auto one = pool.take();
    auto other = pool.take();
    EXPECT_NE(one->connection.display(), other->connection.display());
    first = &*one;
    second = &*other;
  }
  auto again = pool.take();
  EXPECT_TRUE(&*again == first || &*again == second);
}

}  // namespace
}  // namespace velka::platform::x11
