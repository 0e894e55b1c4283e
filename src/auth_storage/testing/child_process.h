/*
 * Starts a program with posix_spawn, an adjusted environment and an empty stdin, and sends its
 * output to two files in a temporary directory, so no pipe has to be drained. pid_ carries the
 * state: positive while the child still has to be reaped, zero afterwards. That lets wait, kill
 * and the destructor follow one another in any order.
 */
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_dir.h"

extern char** environ;

namespace velka::testing {

// A process with its output in files (read any time, also after a kill).
// Killed with SIGKILL if it still runs when this goes away.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env_overrides) {
    // env and args have to live until the spawn call returns, because the pointer lists point into
    // their strings.
    std::vector<std::string> env = merged_environment(env_overrides);
    std::vector<char*> env_pointers = pointers(env);
    std::vector<std::string> args = argv;
    std::vector<char*> arg_pointers = pointers(args);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int error =
        posix_spawn(&pid_, argv.at(0).c_str(), &actions, nullptr, arg_pointers.data(), env_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + argv.at(0));
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { kill(); }

  std::string out() const { return read_file(out_path()); }
  std::string err() const { return read_file(err_path()); }

  // The exit status; nullopt (after killing it) if it has not ended in time.
  std::optional<int> wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // Once reaped, the process number may be given to another process; zero keeps kill() from
        // hitting that one.
        pid_ = 0;
        // A death by signal is given as 128 plus the signal number, as shells do: SIGKILL is 9, so
        // 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill();
    return std::nullopt;
  }

  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // Blocks until the child is gone, so no zombie stays and its output is complete when kill()
    // returns.
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  static std::vector<std::string> merged_environment(const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      // Overridden names are left out here, since with a name listed twice it would be up to the
      // child which value counts.
      if (!overrides.contains(text.substr(0, text.find('=')))) env.push_back(text);
    }
    for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
    return env;
  }
  // The closing null pointer marks the end of the list for posix_spawn. The pointers hold only as
  // long as texts is neither changed nor destroyed.
  static std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
  }
  std::filesystem::path out_path() const { return output_.path() / "stdout"; }
  std::filesystem::path err_path() const { return output_.path() / "stderr"; }

  // Members go away after the destructor body, so the child is dead before its output directory
  // is.
  TempDir output_;
  pid_t pid_ = 0;
};

}  // namespace velka::testing
