#pragma once

#include <X11/Xatom.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "velka/platform/x11/connection.h"

namespace velka::testing {

// Tests on the real X server: they need the desktop session of
// scripts/with-test-session.sh (Xvfb, an EWMH window manager, a compositor).
class X11SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display; run inside scripts/with-test-session.sh";
    connection_.emplace(platform::x11::Connection::open());
    if (!window_manager_started()) GTEST_SKIP() << "no EWMH window manager on " << std::getenv("DISPLAY");
  }

  platform::x11::Connection& connection() { return *connection_; }

  // Whether a compositing manager keeps each window's pixels apart.
  bool compositing() {
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(connection().display()));
    return XGetSelectionOwner(connection().display(), connection().atom(selection)) != None;
  }

 private:
  // The session starts the window manager just before the tests.
  bool window_manager_started() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!connection_->items(connection_->root(), connection_->atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  std::optional<platform::x11::Connection> connection_;
};

}  // namespace velka::testing
