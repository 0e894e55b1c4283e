#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "velka/owned.h"

namespace velka::platform::x11 {

template <class T>
using XPtr = Owned<T, XFree>;

// The error's name and the request that caused it, for a log or an error text.
std::string describe_x_error(Display* display, const XErrorEvent& error);

// One connection to the X server, used by one capture at a time. Protocol
// errors on it are kept here (see take_error) instead of ending the process.
class Connection {
 public:
  // Opens $DISPLAY; throws CaptureError when the session is not X11.
  static Connection open();

  Connection(Connection&&) noexcept = default;
  Connection& operator=(Connection&&) = delete;

  Display* display() const { return display_.get(); }
  Window root() const;
  Atom atom(const std::string& name) const;

  // Puts the handler that keeps this connection's errors back in front, in
  // case a toolkit installed its own since; that one still gets the errors
  // of other connections. For a connection kept between uses.
  void keep_error_handler();

  // Waits for the server to handle every request sent so far, then returns
  // and forgets the first error they caused.
  std::optional<std::string> take_error();

  // A 32-bit-format property as its items, absent when the window lacks it
  // or its type is not `type`.
  std::optional<std::vector<unsigned long>> items(Window window, Atom property, Atom type) const;
  // A text property converted to UTF-8, absent when the window lacks it.
  std::optional<std::string> text(Window window, Atom property) const;

 private:
  // Stops keeping the display's errors, then closes it.
  static void close_display(Display* display);
  explicit Connection(Display* display);

  Owned<Display, close_display> display_;
  mutable std::unordered_map<std::string, Atom> atoms_;
};

}  // namespace velka::platform::x11
