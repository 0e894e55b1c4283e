#pragma once

#include <string>
#include <vector>

namespace velka {

// The process's own command line (argv[0] first), read from /proc since the
// entry point takes no arguments. Arguments that are not UTF-8 text are
// left out, each with a line on standard error.
std::vector<std::string> launch_command_line();

// What of `args` a later launch hands to the running instance: everything
// when it fits the hand-over, otherwise the deep links of `url_scheme` first
// and then what else fits, with a line on standard error saying how many
// arguments were left out.
std::vector<std::string> arguments_to_hand_over(const std::vector<std::string>& args, const std::string& url_scheme,
                                                const std::string& working_directory);

std::string current_directory();

// Per-user socket for the single-instance hand-over.
std::string single_instance_socket_path(const std::string& app_id);

[[noreturn]] void fatal(const std::string& message);

}  // namespace velka
