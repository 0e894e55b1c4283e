#include "launch.h"

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace velka {

std::vector<std::string> launch_command_line() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string current;
  for (char c : raw) {
    if (c == '\0') {
      args.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) args.push_back(std::move(current));
  return args;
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
