#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <string_view>

#include "app_config.h"
#include "application.h"
#include "launch.h"
#include "velka/capture/capture_sources.h"
#include "velka/compositing_choice.h"
#include "velka/desktop_session.h"
#include "velka/echo_cancel/echo_cancellation.h"
#include "velka/gl/gl_renderer.h"
#include "velka/launch_lock.h"
#include "velka/log.h"
#include "velka/platform/x11/x_error_guard.h"
#include "velka/running_executable.h"
#include "velka/single_instance.h"
#include "velka/sound_server/pulse_sound_server.h"
#include "velka_chat_lib/run.h"

namespace velka_chat_lib {
namespace {

// A local server answers in milliseconds; one that hangs must not hold the window back for long.
constexpr std::chrono::milliseconds kSoundServerDeadline{2000};
// Mesa answers in tens of milliseconds; a driver that hangs counts as no GL.
constexpr std::chrono::milliseconds kGlProbeDeadline{3000};

// Makes this executable the GL probe's child: it prints the renderer and ends.
constexpr std::string_view kGlRendererArgument = "--print-gl-renderer";

int print_gl_renderer() {
  const auto renderer = velka::gl::read_gl_renderer();
  if (renderer) std::cout << *renderer << '\n';
  return renderer ? 0 : 1;
}

// Asked of a child process, so that this one loads no GL driver of its own.
std::optional<velka::gl::GlRendererProbe> start_gl_probe() {
  try {
    return std::make_optional<velka::gl::GlRendererProbe>(velka::running_executable_path(), kGlRendererArgument);
  } catch (const std::exception& e) {
    velka::log_line(std::string("[webview] cannot ask for the GL renderer: ") + e.what());
    return std::nullopt;
  }
}

std::optional<std::string_view> forced_compositing() {
  const char* value = g_getenv("VELKA_COMPOSITING");
  return value ? std::optional<std::string_view>(value) : std::nullopt;
}

// On Wayland a native window cannot stay above others or show on every
// workspace; through XWayland it can, and the wipe code stays the same.
void choose_window_backend(const velka::DesktopSession& session) {
  switch (velka::window_backend(session)) {
    case velka::WindowBackend::XWayland:
      gdk_set_allowed_backends("x11");
      break;
    case velka::WindowBackend::NativeWayland:
      velka::log_line("[wipe] no XWayland (DISPLAY is not set): the compact panel cannot be kept on top");
      break;
    case velka::WindowBackend::Default:
      break;
  }
}

// The portal on Wayland sessions, X11 elsewhere, unless VELKA_CAPTURE_BACKEND says.
velka::capture::CaptureSource choose_capture_source(const velka::DesktopSession& session) {
  return velka::capture_backend(session) == velka::CaptureBackend::Portal ? velka::capture::portal_capture_source()
                                                                          : velka::capture::x11_capture_source();
}

int start(int argc, char** argv) {
  using namespace velka;
  auto command_line = launch_command_line(argc, argv);
  if (command_line.empty()) command_line.emplace_back("velka-chat");
  const std::vector<std::string> args(command_line.begin() + 1, command_line.end());
  const bool automation = std::find(args.begin(), args.end(), "--automation") != args.end();

  auto built = build_app_config_on_large_stack();
  if (!built) throw StartupFailure(built.error());
  AppConfig config = std::move(built).value();

  // A running instance takes over this launch; we end before any window.
  const auto socket_path = single_instance_socket_path(config.app_id);
  LaunchLock launch_lock(socket_path + ".lock");
  const auto cwd = current_directory();
  const auto hand_over =
      hand_over_to_running_instance(socket_path, arguments_to_hand_over(args, config.url_scheme, cwd), cwd);
  if (hand_over == HandOver::Delivered) return 0;

  // Started before the toolkit so that the child's work overlaps ours.
  auto gl_probe = start_gl_probe();
  platform::x11::log_x_errors_instead_of_exiting();
  const auto session = DesktopSession::from_environment();
  choose_window_backend(session);
  if (!gtk_init_check(nullptr, nullptr)) {
    throw StartupFailure("error while running the application: cannot open the display");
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
                                      [](const std::string& line) { log_line(line); })
            : nullptr;
    const auto compositing = choose_compositing(
        forced_compositing(), [&] { return gl_probe ? gl_probe->answer(kGlProbeDeadline) : std::nullopt; });
    log_line(compositing_log_line(compositing));
    Application app(std::move(config), std::move(command_line), automation, hand_over == HandOver::NoInstance,
                    choose_capture_source(session), compositing.accelerated);
    launch_lock.release();  // listening now: later launches hand over
    status = app.run();
  }
  return status;
}

}  // namespace

int run(int argc, char** argv) {
  if (argc == 2 && argv[1] == kGlRendererArgument) return print_gl_renderer();
  try {
    return start(argc, argv);
  } catch (const velka::StartupFailure& failure) {
    velka::log_line(failure.what());
    return velka::kStartupFailureStatus;
  }
}

}  // namespace velka_chat_lib
