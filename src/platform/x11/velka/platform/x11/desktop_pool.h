#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "velka/platform/x11/connection.h"
#include "velka/platform/x11/ewmh_window_server.h"
#include "velka/platform/x11/x11_screen_capture.h"

namespace velka::platform::x11 {

// The window list and the screen of one X connection.
struct X11Desktop {
  // Opens the session's display; throws CaptureError as Connection::open.
  X11Desktop() : connection(Connection::open()), windows(connection), screen(connection) {}
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  Connection connection;
  EwmhWindowServer windows;
  X11ScreenCapture screen;
};

// A desktop kept open between captures, so a capture skips connecting and
// setting up shared memory. A desktop serves one capture at a time; calls
// at the same time each get their own. Safe to use from any thread.
class DesktopPool {
 public:
  // A desktop lent to one caller, back in the pool when the lease ends.
  class Lease {
   public:
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();

    X11Desktop& operator*() const { return *desktop_; }
    X11Desktop* operator->() const { return desktop_.get(); }

   private:
    friend class DesktopPool;
    Lease(DesktopPool& pool, std::unique_ptr<X11Desktop> desktop) : pool_(pool), desktop_(std::move(desktop)) {}

    DesktopPool& pool_;
    std::unique_ptr<X11Desktop> desktop_;
  };

  // An idle desktop, else a new one. Throws CaptureError when the session
  // is not X11 or its display cannot be opened.
  Lease take();

 private:
  // One stays open, with a segment the size of the largest read; captures
  // that overlap it connect for themselves and close afterwards.
  static constexpr std::size_t kMaxIdle = 1;

  void give_back(std::unique_ptr<X11Desktop> desktop);

  std::mutex mutex_;
  std::vector<std::unique_ptr<X11Desktop>> idle_;
};

}  // namespace velka::platform::x11
