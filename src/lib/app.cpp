#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app_config.h"
#include "application.h"
#include "launch.h"
#include "velka/desktop_session.h"
#include "velka/launch_lock.h"
#include "velka/platform/x11/x_error_guard.h"
#include "velka/single_instance.h"
#include "velka/sound_server/echo_cancellation.h"
#include "velka/sound_server/pulse_sound_server.h"
#include "velka_chat_lib/run.h"

namespace velka_chat_lib {
namespace {

// A local server answers in milliseconds; one that hangs must not hold the window back for long.
constexpr std::chrono::milliseconds kSoundServerDeadline{2000};

// On Wayland a native window cannot stay above others or show on every
// workspace; through XWayland it can, and the wipe code stays the same.
void choose_window_backend(const velka::DesktopSession& session) {
  switch (velka::window_backend(session)) {
    case velka::WindowBackend::XWayland:
      gdk_set_allowed_backends("x11");
      break;
    case velka::WindowBackend::NativeWayland:
      std::fprintf(stderr, "[wipe] no XWayland (DISPLAY is not set): the compact panel cannot be kept on top\n");
      break;
    case velka::WindowBackend::Default:
      break;
  }
}

}  // namespace

void run() {
  using namespace velka;
  auto command_line = launch_command_line();
  if (command_line.empty()) command_line.emplace_back("velka-chat");
  const std::vector<std::string> args(command_line.begin() + 1, command_line.end());
  const bool automation = std::find(args.begin(), args.end(), "--automation") != args.end();

  AppConfig config = build_app_config_on_large_stack();

  // A running instance takes over this launch; we end before any window.
  const auto socket_path = single_instance_socket_path(config.app_id);
  LaunchLock launch_lock(socket_path + ".lock");
  const auto cwd = current_directory();
  const auto hand_over =
      hand_over_to_running_instance(socket_path, arguments_to_hand_over(args, config.url_scheme, cwd), cwd);
  if (hand_over == HandOver::Delivered) std::exit(0);

  platform::x11::log_x_errors_instead_of_exiting();
  choose_window_backend(DesktopSession::from_environment());
  if (!gtk_init_check(nullptr, nullptr)) {
    fatal("error while running the application: cannot open the display");
  }
  platform::x11::keep_toolkit_running_on_x_errors();
  int status = 0;
  {
    // Before any thread or web process: the web processes inherit where their
    // sound goes, and setenv is safe before the app starts its threads. An
    // instance that did not answer may still be running on its canceller,
    // which a stale-module clean-up would pull away.
    const auto echo_cancellation =
        hand_over == HandOver::NoInstance
            ? start_echo_cancellation([] { return connect_pulse_sound_server(kSoundServerDeadline); }, config.app_id,
                                      [](const std::string& name, const std::string& value) {
                                        g_setenv(name.c_str(), value.c_str(), TRUE);
                                      },
                                      [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); })
            : nullptr;
    Application app(std::move(config), std::move(command_line), automation, hand_over == HandOver::NoInstance);
    launch_lock.release();  // listening now: later launches hand over
    status = app.run();
  }
  if (status != 0) std::exit(status);
}

}  // namespace velka_chat_lib
