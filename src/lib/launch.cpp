#include "launch.h"

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "velka/deep_links.h"
#include "velka/single_instance.h"

namespace velka {

std::vector<std::string> launch_command_line() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string current;
  const auto add = [&] {
    // Arguments travel as JSON text (deep links, hand-overs); one that is
    // not UTF-8 could only break that, so it goes, and the others stay.
    if (args.empty() || g_utf8_validate(current.data(), static_cast<gssize>(current.size()), nullptr)) {
      args.push_back(std::move(current));
    } else {
      std::fprintf(stderr, "[launch] skipped argument %zu: not UTF-8 text\n", args.size());
    }
    current.clear();
  };
  for (char c : raw) {
    if (c == '\0') {
      add();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) add();
  return args;
}

std::vector<std::string> arguments_to_hand_over(const std::vector<std::string>& args, const std::string& url_scheme,
                                                const std::string& working_directory) {
  auto fitted = fit_for_hand_over(args, working_directory,
                                  [&](const std::string& arg) { return !scheme_urls_in({arg}, url_scheme).empty(); });
  if (fitted.left_out > 0) {
    std::fprintf(stderr, "[single-instance] %zu of %zu arguments left out: more than the running instance takes\n",
                 fitted.left_out, args.size());
  }
  return std::move(fitted.args);
}

std::string current_directory() {
  char* cwd = g_get_current_dir();
  std::string result = cwd;
  g_free(cwd);
  return result;
}

std::string single_instance_socket_path(const std::string& app_id) {
  return std::string(g_get_user_runtime_dir()) + "/" + app_id + ".instance.sock";
}

void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(101);
}

}  // namespace velka
