// Before the X11 headers, whose macros (None, Bool) clash with its names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "velka/platform/x11/x_error_guard.h"

namespace velka::platform::x11 {
namespace {

// Reads a region past the root window's edge: BadMatch, as every root read
// under XWayland.
void read_past_the_root(Display* display) {
  const Window root = DefaultRootWindow(display);
  XImage* image = XGetImage(display, root, 0, 0, 1 << 14, 1 << 14, AllPlanes, ZPixmap);
  if (image) XDestroyImage(image);
  XSync(display, False);
}

Display* toolkit_display() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

struct FailingRequest {
  std::string name;
  bool before_toolkit;  // made before gtk_init, as Xlib's own handler still decides
  std::function<void()> run;
};

// Starts the toolkit the way the app does and makes one failing request.
[[noreturn]] void fail_a_request_then_exit(const FailingRequest& request) {
  log_x_errors_instead_of_exiting();
  if (request.before_toolkit) request.run();
  if (!gtk_init_check(nullptr, nullptr)) std::_Exit(3);
  keep_toolkit_running_on_x_errors();
  if (!request.before_toolkit) request.run();
  std::_Exit(0);
}

void read_past_the_root_on_a_connection_of_its_own() {
  Display* own = XOpenDisplay(nullptr);
  read_past_the_root(own);
  XCloseDisplay(own);
}

class XErrorGuardTest : public ::testing::TestWithParam<FailingRequest> {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display; run inside scripts/with-test-session.sh";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_P(XErrorGuardTest, TheProcessKeepsRunning) {
  EXPECT_EXIT(fail_a_request_then_exit(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Connections, XErrorGuardTest,
                         ::testing::Values(FailingRequest{"OnTheToolkitsConnection", false,
                                                          [] { read_past_the_root(toolkit_display()); }},
                                           FailingRequest{"OnAConnectionOfItsOwnBeforeTheToolkit", true,
                                                          read_past_the_root_on_a_connection_of_its_own},
                                           FailingRequest{"OnAConnectionOfItsOwnAfterTheToolkit", false,
                                                          read_past_the_root_on_a_connection_of_its_own}),
                         [](const auto& info) { return info.param.name; });

// The toolkit's own traps must still see the errors they wait for.
TEST(XErrorGuardToolkitTrapTest, ATrapOfTheToolkitStillGetsItsError) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display; run inside scripts/with-test-session.sh";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        log_x_errors_instead_of_exiting();
        if (!gtk_init_check(nullptr, nullptr)) std::_Exit(3);
        keep_toolkit_running_on_x_errors();
        GdkDisplay* display = gdk_display_get_default();
        gdk_x11_display_error_trap_push(display);
        read_past_the_root(toolkit_display());
        std::_Exit(gdk_x11_display_error_trap_pop(display) == BadMatch ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velka::platform::x11
