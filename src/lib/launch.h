#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace velka {

// main()'s arguments (argv[0] first). Arguments that are not UTF-8 text are
// left out, each with a line on standard error.
std::vector<std::string> launch_command_line(int argc, char** argv);

// What of `args` a later launch hands to the running instance: everything
// when it fits the hand-over, otherwise the deep links of `url_scheme` first
// and then what else fits, with a line on standard error saying how many
// arguments were left out.
std::vector<std::string> arguments_to_hand_over(const std::vector<std::string>& args, const std::string& url_scheme,
                                                const std::string& working_directory);

std::string current_directory();

// Per-user socket for the single-instance hand-over.
std::string single_instance_socket_path(const std::string& app_id);

// Thrown when the app cannot start, with the line to show; run() writes it
// to standard error and ends with kStartupFailureStatus.
class StartupFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
inline constexpr int kStartupFailureStatus = 101;

}  // namespace velka
