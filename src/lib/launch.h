#pragma once

#include <string>
#include <vector>

namespace velka {

// The process's own command line (argv[0] first), read from /proc since the
// entry point takes no arguments.
std::vector<std::string> launch_command_line();

std::string current_directory();

// Per-user socket for the single-instance hand-over.
std::string single_instance_socket_path(const std::string& app_id);

[[noreturn]] void fatal(const std::string& message);

}  // namespace velka
