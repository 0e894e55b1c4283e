#include "velka/platform/x11/connection.h"

#include <X11/Xutil.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "velka/desktop_session.h"
#include "velka/platform/screen_capture.h"

namespace velka::platform::x11 {
namespace {

// Xlib has one process-wide error handler, and its default ends the process.
// Errors on our connections (a window that closed while we read it, a
// window nobody redirected) are recorded per connection; errors on any other
// connection, such as the toolkit's, go to the handler installed before ours.
struct ErrorRegistry {
  std::mutex mutex;
  std::unordered_map<Display*, std::optional<XErrorEvent>> first_errors;
  XErrorHandler previous = nullptr;
};

ErrorRegistry& registry() {
  static ErrorRegistry instance;
  return instance;
}

int record_error(Display* display, XErrorEvent* event) {
  auto& errors = registry();
  std::unique_lock lock(errors.mutex);
  if (auto it = errors.first_errors.find(display); it != errors.first_errors.end()) {
    if (!it->second) it->second = *event;
    return 0;
  }
  XErrorHandler previous = errors.previous;
  lock.unlock();
  return previous ? previous(display, event) : 0;
}

void watch_errors(Display* display) {
  auto& errors = registry();
  std::lock_guard lock(errors.mutex);
  // Someone may have set a handler since our last connection: keep theirs
  // as the one to pass foreign errors to.
  XErrorHandler previous = XSetErrorHandler(record_error);
  if (previous != record_error) errors.previous = previous;
  errors.first_errors.emplace(display, std::nullopt);
}

void stop_watching_errors(Display* display) {
  auto& errors = registry();
  std::lock_guard lock(errors.mutex);
  errors.first_errors.erase(display);
}

bool is_set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

std::string describe_x_error(Display* display, const XErrorEvent& error) {
  char text[256] = {};
  XGetErrorText(display, error.error_code, text, sizeof text);
  return std::string(text) + " (request " + std::to_string(error.request_code) + "." +
         std::to_string(error.minor_code) + ")";
}

void Connection::close_display(Display* display) {
  stop_watching_errors(display);
  XCloseDisplay(display);
}

Connection Connection::open() {
  const auto session = DesktopSession::from_environment();
  if (session.wayland && capture_backend(session) != CaptureBackend::X11) {
    throw CaptureError("screen capture needs an X11 session; this is a Wayland session");
  }
  if (!is_set("DISPLAY")) throw CaptureError("screen capture needs an X11 display, and DISPLAY is not set");
  Display* display = XOpenDisplay(nullptr);
  if (!display) throw CaptureError(std::string("cannot open the X display ") + std::getenv("DISPLAY"));
  return Connection(display);
}

Connection::Connection(Display* display) : display_(display) { watch_errors(display); }

void Connection::keep_error_handler() { watch_errors(display_.get()); }

Window Connection::root() const { return DefaultRootWindow(display_.get()); }

Atom Connection::atom(const std::string& name) const {
  auto [it, added] = atoms_.try_emplace(name, None);
  if (added) it->second = XInternAtom(display_.get(), name.c_str(), False);
  return it->second;
}

std::optional<std::string> Connection::take_error() {
  XSync(display_.get(), False);
  std::optional<XErrorEvent> error;
  {
    auto& errors = registry();
    std::lock_guard lock(errors.mutex);
    error = std::exchange(errors.first_errors[display_.get()], std::nullopt);
  }
  if (!error) return std::nullopt;
  return describe_x_error(display_.get(), *error);
}

std::optional<std::vector<unsigned long>> Connection::items(Window window, Atom property, Atom type) const {
  // Large enough for any window list; the length counts 32-bit units.
  constexpr long kMaxItems = 1 << 20;
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* raw = nullptr;
  const int status = XGetWindowProperty(display_.get(), window, property, 0, kMaxItems, False, type, &actual_type,
                                        &format, &count, &remaining, &raw);
  XPtr<unsigned char> data(raw);
  if (status != Success || actual_type != type || format != 32) return std::nullopt;
  // Xlib hands 32-bit items over as longs.
  const auto* first = reinterpret_cast<const unsigned long*>(data.get());
  return std::vector<unsigned long>(first, first + count);
}

std::optional<std::string> Connection::text(Window window, Atom property) const {
  XTextProperty value{};
  if (!XGetTextProperty(display_.get(), window, &value, property)) return std::nullopt;
  XPtr<unsigned char> owned(value.value);
  char** list = nullptr;
  int count = 0;
  if (Xutf8TextPropertyToTextList(display_.get(), &value, &list, &count) >= Success && list) {
    std::string converted = count > 0 ? list[0] : "";
    XFreeStringList(list);
    return converted;
  }
  // An encoding Xlib cannot convert still names the window.
  return std::string(reinterpret_cast<const char*>(value.value), value.nitems);
}

}  // namespace velka::platform::x11
