/*
 * Prepares what a launch needs to start or to hand over to a running instance: the filtered
 * argument list, the part of it that fits a hand-over, the working directory and the socket path.
 */
#include "launch.h"

#include <glib.h>
#include <unistd.h>

#include <span>
#include <string_view>

#include "velka/deep_links.h"
#include "velka/glib_ptr.h"
#include "velka/log.h"
#include "velka/single_instance.h"

namespace velka {

std::vector<std::string> launch_command_line(int argc, char** argv) {
  std::vector<std::string> args;
  for (std::string_view arg : std::span(argv, static_cast<std::size_t>(argc))) {
    // Arguments travel as JSON text (deep links, hand-overs); one that is
    // not UTF-8 could only break that, so it goes, and the others stay.
    if (args.empty() || g_utf8_validate(arg.data(), static_cast<gssize>(arg.size()), nullptr)) {
      // The empty() test lets argv[0] in whatever its bytes, so the program name keeps index 0.
      args.emplace_back(arg);
    } else {
      log_line("[launch] skipped argument " + std::to_string(args.size()) + ": not UTF-8 text");
    }
  }
  return args;
}

std::vector<std::string> arguments_to_hand_over(const std::vector<std::string>& args, const std::string& url_scheme,
                                                const std::string& working_directory) {
  auto fitted = fit_for_hand_over(args, working_directory,
                                  [&](const std::string& arg) { return !scheme_urls_in({arg}, url_scheme).empty(); });
  if (fitted.left_out > 0) {
    log_line("[single-instance] " + std::to_string(fitted.left_out) + " of " + std::to_string(args.size()) +
             " arguments left out: more than the running instance takes");
  }
  // A member of a local is not moved implicitly on return, so std::move avoids copying the whole
  // vector.
  return std::move(fitted.args);
}

std::string current_directory() {
  const GCharPtr cwd(g_get_current_dir());
  return cwd.get();
}

std::string single_instance_socket_path(const std::string& app_id) {
  // GLib falls back to the user's cache directory when XDG_RUNTIME_DIR is unset. With
  // /run/user/1000 and the id "a.b" the path is /run/user/1000/a.b.instance.sock.
  return std::string(g_get_user_runtime_dir()) + "/" + app_id + ".instance.sock";
}

}  // namespace velka
