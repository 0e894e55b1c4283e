#include "velka/platform/x11/x_error_guard.h"

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include "velka/log.h"
#include "velka/platform/x11/connection.h"

namespace velka::platform::x11 {
namespace {

int log_error(Display* display, XErrorEvent* event) {
  log_line("[x11] X error ignored: " + describe_x_error(display, *event));
  return 0;
}

}  // namespace

void log_x_errors_instead_of_exiting() { XSetErrorHandler(log_error); }

void keep_toolkit_running_on_x_errors() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  // An outermost trap that is never popped: GDK checks the innermost traps
  // first, so its own traps still see their errors, and every other error
  // on its connection falls into this one instead of ending the process.
  gdk_x11_display_error_trap_push(display);
}

}  // namespace velka::platform::x11
