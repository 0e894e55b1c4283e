#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace velka::testing {

// A velka-test-window process: a window owned by another process. Its
// arguments are those of the program; the constructor returns once the
// window is shown, the destructor ends the process.
class ChildWindow {
 public:
  explicit ChildWindow(const std::vector<std::string>& arguments);
  ~ChildWindow();
  ChildWindow(const ChildWindow&) = delete;
  ChildWindow& operator=(const ChildWindow&) = delete;

  Window id() const { return window_; }
  pid_t pid() const { return pid_; }

 private:
  void stop();

  pid_t pid_ = -1;
  Window window_ = None;
};

}  // namespace velka::testing
