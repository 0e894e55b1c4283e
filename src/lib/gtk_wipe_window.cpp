#include "gtk_wipe_window.h"

#include <cmath>

#include "velka/command_registry.h"
#include "velka/glib_ptr.h"

namespace velka {
namespace {

void set_bits(unsigned& flags, unsigned bits, bool on) { flags = on ? flags | bits : flags & ~bits; }

// Physical pixels to GDK's logical ones, rounded to the nearest.
int to_logical(double physical, int scale) { return static_cast<int>(std::lround(physical / scale)); }

// How long a requested size is held against GTK and the window manager settling.
constexpr guint kSizeHoldIntervalMs = 100;
constexpr int kSizeHoldChecks = 15;

GdkMonitor* monitor_of(GtkWindow* window) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  return native ? gdk_display_get_monitor_at_window(gdk_window_get_display(native), native) : nullptr;
}

}  // namespace

GtkWipeWindow::~GtkWipeWindow() { stop_holding_size(); }

GtkWindow* GtkWipeWindow::window() const {
  if (!window_.exists()) throw CommandFailure("window main is gone");
  return window_.window();
}

int GtkWipeWindow::scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window())); }

PhysicalSize GtkWipeWindow::inner_size() {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window(), &width, &height);
  return {static_cast<std::uint32_t>(width * scale()), static_cast<std::uint32_t>(height * scale())};
}

PhysicalPoint GtkWipeWindow::outer_position() {
  int x = 0;
  int y = 0;
  gtk_window_get_position(window(), &x, &y);
  return {x * scale(), y * scale()};
}

void GtkWipeWindow::set_listed(bool listed) {
  gtk_window_set_skip_taskbar_hint(window(), !listed);
  gtk_window_set_skip_pager_hint(window(), !listed);
  set_bits(behavior_, kSkipTaskbarBit | kSkipPagerBit, !listed);
}

void GtkWipeWindow::set_resizable(bool resizable) { gtk_window_set_resizable(window(), resizable); }

void GtkWipeWindow::set_decorated(bool decorated) { gtk_window_set_decorated(window(), decorated); }

void GtkWipeWindow::set_min_size(LogicalSize size) {
  GdkGeometry geometry{};
  geometry.min_width = size.width;
  geometry.min_height = size.height;
  gtk_window_set_geometry_hints(window(), nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

// A window that is not resizable keeps its default size, so both are set.
// The size is then held for 1.5 s (asked for again whenever the window is
// not at it) against a GTK 3 on X11 behaviour: turning decorations off and
// changing the size hints makes the window manager re-frame the window, and
// the configure events of that re-frame carry the old size, which GTK takes
// as the window's size, dropping the resize it had asked for just before.
// Met under openbox, the test session's window manager; the panel then keeps
// the normal window's size. It can go when e2e/wipe-window.e2e.test.ts
// (the panel's 320 x 264 inner size) passes on both sessions without it.
void GtkWipeWindow::set_inner_size(LogicalSize size) {
  gtk_window_set_default_size(window(), size.width, size.height);
  gtk_window_resize(window(), size.width, size.height);
  stop_holding_size();
  struct Hold {
    GObjectPtr<GtkWindow> window;
    LogicalSize size;
    guint* source;
    int checks_left = kSizeHoldChecks;
  };
  size_hold_ = g_timeout_add_full(
      G_PRIORITY_DEFAULT, kSizeHoldIntervalMs,
      [](gpointer raw) -> gboolean {
        auto* hold = static_cast<Hold*>(raw);
        int width = 0;
        int height = 0;
        gtk_window_get_size(hold->window.get(), &width, &height);
        if (LogicalSize{width, height} != hold->size)
          gtk_window_resize(hold->window.get(), hold->size.width, hold->size.height);
        return --hold->checks_left > 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      new Hold{GObjectPtr<GtkWindow>(GTK_WINDOW(g_object_ref(window()))), size, &size_hold_},
      [](gpointer raw) {
        const auto* hold = static_cast<Hold*>(raw);
        *hold->source = 0;
        delete hold;
      });
}

void GtkWipeWindow::stop_holding_size() {
  if (size_hold_ != 0) g_source_remove(size_hold_);
  size_hold_ = 0;
}

void GtkWipeWindow::set_inner_size(PhysicalSize size) {
  set_inner_size(LogicalSize{to_logical(size.width, scale()), to_logical(size.height, scale())});
}

void GtkWipeWindow::set_outer_position(PhysicalPoint position) {
  gtk_window_move(window(), to_logical(position.x, scale()), to_logical(position.y, scale()));
}

void GtkWipeWindow::set_always_on_top(bool on_top) { gtk_window_set_keep_above(window(), on_top); }

void GtkWipeWindow::set_on_all_desktops(bool on_all) {
  on_all ? gtk_window_stick(window()) : gtk_window_unstick(window());
  set_bits(behavior_, kOnAllDesktopsBit, on_all);
}

std::optional<MonitorArea> GtkWipeWindow::current_monitor() {
  GdkMonitor* monitor = monitor_of(window());
  if (!monitor) return std::nullopt;
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  const int factor = gdk_monitor_get_scale_factor(monitor);
  return MonitorArea{std::int64_t{area.x} * factor, std::int64_t{area.y} * factor, std::int64_t{area.width} * factor,
                     std::int64_t{area.height} * factor, static_cast<double>(factor)};
}

void GtkWipeWindow::center(LogicalSize size) {
  GdkMonitor* monitor = monitor_of(window());
  if (!monitor) return;
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  gtk_window_move(window(), area.x + (area.width - size.width) / 2, area.y + (area.height - size.height) / 2);
}

void GtkWipeWindow::focus() { gtk_window_present(window()); }

void GtkWipeWindow::require_native_window() {
  if (!gtk_widget_get_window(GTK_WIDGET(window()))) throw CommandFailure("window main has no native window yet");
}

void GtkWipeWindow::set_level(int level) {
  gtk_window_set_keep_above(window(), level >= kWipeLevel);
  level_ = level;
}

}  // namespace velka
