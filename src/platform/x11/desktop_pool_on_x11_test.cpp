#include <gtest/gtest.h>

#include "test_window.h"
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

int foreign_errors = 0;
int count_foreign_error(Display*, XErrorEvent*) {
  ++foreign_errors;
  return 0;
}

// A toolkit may install its own error handler while a desktop is idle; the
// next capture's protocol errors must still end up as its own failures.
TEST_F(DesktopPoolTest, AKeptConnectionKeepsItsErrorsAfterAnotherHandlerWasInstalled) {
  DesktopPool pool;
  pool.take();
  Window closed = None;
  {
    velka::testing::TestWindow window({.width = 300, .height = 200});
    closed = window.id();
  }
  XErrorHandler before = XSetErrorHandler(count_foreign_error);
  foreign_errors = 0;
  {
    auto desktop = pool.take();
    EXPECT_THROW(desktop->screen.capture_window(closed), CaptureError);
  }
  XSetErrorHandler(before);
  EXPECT_EQ(foreign_errors, 0);
}

}  // namespace
}  // namespace velka::platform::x11
