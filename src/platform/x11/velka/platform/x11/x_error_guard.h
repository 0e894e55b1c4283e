#pragma once

namespace velka::platform::x11 {

// Xlib's default error handler and GDK's handler for errors nobody trapped
// both end the process; a request that fails (a window gone, BadMatch on the
// root under XWayland) must not. These two calls turn such errors into one
// log line each, or ignore them. Neither throws.

// Before gtk_init: errors on connections nobody else handles are logged to
// stderr instead of ending the process. GDK passes errors of connections it
// does not own to this handler.
void log_x_errors_instead_of_exiting();

// After gtk_init: GDK ignores errors on its own connection that no error
// trap of its own covers. Does nothing when GDK's display is not X11.
void keep_toolkit_running_on_x_errors();

}  // namespace velka::platform::x11
