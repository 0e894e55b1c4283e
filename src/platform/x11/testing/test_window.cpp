/*
 * Creates a top-level window, describes it through properties, maps it and polls the window
 * manager's client list until the window is there and viewable. The colour or tile is set as the
 * window's background, so the server repaints exposed areas without drawing code here.
 * Construction runs these steps in order and throws if the window does not appear within ten
 * seconds. Destruction waits for the server, so other connections then find the window gone.
 */
#include "test_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "velka/platform/x11/shown_clients.h"

namespace velka::testing {
namespace {

using platform::x11::Connection;

// A 256 × 256 tile of gradients and hashed noise, busy enough to make the
// JPEG encoder work like it does on real content.
Pixmap texture(Connection& connection) {
  Display* display = connection.display();
  const int screen = DefaultScreen(display);
  constexpr unsigned kSide = 256;
  std::vector<std::uint32_t> pixels(kSide * kSide);
  for (unsigned y = 0; y < kSide; ++y) {
    for (unsigned x = 0; x < kSide; ++x) {
      std::uint32_t noise = (x * 73856093u) ^ (y * 19349663u);
      noise ^= noise >> 13;
      noise *= 0x5bd1e995u;
      // Each channel is a gradient plus noise, wrapped to 8 bits: x = 250 with noise 20 gives 270,
      // stored as 14. Red follows x, green follows y, and blue follows their XOR above a base of
      // 128.
      const std::uint32_t r = (x + (noise & 0x3f)) & 0xff;
      const std::uint32_t g = (y + ((noise >> 8) & 0x3f)) & 0xff;
      const std::uint32_t b = (128 + ((x ^ y) & 0x7f) + ((noise >> 16) & 0x1f)) & 0xff;
      pixels[y * kSide + x] = r << 16 | g << 8 | b;
    }
  }
  const Pixmap pixmap =
      XCreatePixmap(display, RootWindow(display, screen), kSide, kSide, DefaultDepth(display, screen));
  XImage* image = XCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, 0,
                               reinterpret_cast<char*>(pixels.data()), kSide, kSide, 32, 0);
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, kSide, kSide);
  XFreeGC(display, gc);
  image->data = nullptr;  // owned by the vector
  XDestroyImage(image);
  return pixmap;
}

}  // namespace

TestWindow::TestWindow(const TestWindowLook& look) : connection_(Connection::open()) {
  Display* display = connection_.display();
  // On a 24-bit TrueColor screen the pixel value is 0xRRGGBB.
  window_ =
      XCreateSimpleWindow(display, connection_.root(), look.x, look.y, look.width, look.height, 0, 0, look.colour);
  if (look.pattern) {
    const Pixmap tile = texture(connection_);
    XSetWindowBackgroundPixmap(display, window_, tile);
    // The server keeps the tile for as long as the window's background uses it, so the client can
    // drop its own reference at once.
    XFreePixmap(display, tile);
  }
  // Set before mapping, because a window manager reads type, state and size hints when it first
  // handles the map request.
  set_properties(look);
  XMapWindow(display, window_);
  wait_until_shown();
}

TestWindow::~TestWindow() {
  XDestroyWindow(connection_.display(), window_);
  // Xlib only queues the destroy request; the round trip ensures the server has handled it before
  // a test uses the stale id on another connection.
  XSync(connection_.display(), False);
}

void TestWindow::set_properties(const TestWindowLook& look) {
  Display* display = connection_.display();
  // Xlib takes format-32 data as an array of longs, even where a long has 64 bits, so the value
  // must stay an unsigned long.
  const auto set_cardinal = [&](const char* name, unsigned long value) {
    XChangeProperty(display, window_, connection_.atom(name), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
  };
  const auto set_atom = [&](const char* name, const std::string& value) {
    Atom atom = connection_.atom(value);
    XChangeProperty(display, window_, connection_.atom(name), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&atom), 1);
  };

  if (look.declare_pid) set_cardinal("_NET_WM_PID", static_cast<unsigned long>(getpid()));
  if (look.title) {
    XStoreName(display, window_, look.title->c_str());
    XChangeProperty(display, window_, connection_.atom("_NET_WM_NAME"), connection_.atom("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(look.title->data()),
                    static_cast<int>(look.title->size()));
  }
  if (look.type) set_atom("_NET_WM_WINDOW_TYPE", *look.type);
  if (look.above) set_atom("_NET_WM_STATE", "_NET_WM_STATE_ABOVE");
  if (look.undecorated) {
    // Motif hints: flags = decorations given, decorations = none.
    unsigned long motif[5] = {2, 0, 0, 0, 0};
    const Atom hints = connection_.atom("_MOTIF_WM_HINTS");
    XChangeProperty(display, window_, hints, hints, 32, PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
  }
  // Opacity scales to the full 32-bit range: 1.0 gives 0xffffffff and 0.5 gives 0x7fffffff after
  // truncation.
  if (look.opacity) set_cardinal("_NET_WM_WINDOW_OPACITY", static_cast<unsigned long>(*look.opacity * 0xffffffffu));

  // Ask the manager to keep the requested place and size.
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = look.x;
  hints.y = look.y;
  hints.width = static_cast<int>(look.width);
  hints.height = static_cast<int>(look.height);
  XSetWMNormalHints(display, window_, &hints);
}

void TestWindow::wait_until_shown() {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + std::chrono::seconds(10);
  auto next_request = steady_clock::now() + std::chrono::seconds(1);
  while (steady_clock::now() < deadline) {
    // An absent list means no manager has published one yet, which is a reason to keep polling,
    // not a failure. Being listed is not enough either: shown_clients leaves out windows that are
    // not viewable.
    if (auto clients = platform::x11::shown_clients(connection_)) {
      for (const auto& client : *clients) {
        if (client.window == window_) return;
      }
    }
    // A window manager that is still starting may miss the request and
    // leave the window mapped but unmanaged (not reparented into a frame);
    // mapping it anew asks again. A managed window is left alone: unmapping
    // it would withdraw it and drop its state.
    if (steady_clock::now() > next_request) {
      // Mapping a window that is already mapped does nothing, so an unmanaged one must be unmapped
      // first for the next call to produce a new request.
      if (unmanaged()) XUnmapWindow(connection_.display(), window_);
      XMapWindow(connection_.display(), window_);
      next_request += std::chrono::seconds(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XWindowAttributes attributes{};
  XGetWindowAttributes(connection_.display(), window_, &attributes);
  auto listed = connection_.items(connection_.root(), connection_.atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
  throw std::runtime_error("the window manager did not show the test window (map state " +
                           std::to_string(attributes.map_state) + ", " + std::to_string(listed ? listed->size() : 0) +
                           " windows listed)");
}

bool TestWindow::unmanaged() {
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  // A failed query counts as managed, so the caller does not unmap a window whose state is
  // unknown.
  if (!XQueryTree(connection_.display(), window_, &root, &parent, &children, &count)) return false;
  platform::x11::XPtr<Window> owned(children);
  return parent == root;
}

std::pair<int, int> TestWindow::screen_origin() {
  int x = 0;
  int y = 0;
  Window child = None;
  // Translates the client area's own corner (0, 0) into root coordinates, which includes the
  // frame's offset: a frame placed at y = 200 with a 20-pixel title bar gives y = 220.
  XTranslateCoordinates(connection_.display(), window_, connection_.root(), 0, 0, &x, &y, &child);
  return {x, y};
}

}  // namespace velka::testing
