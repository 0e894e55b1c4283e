#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace velka {

// One running instance per user and application identifier, over a Unix
// socket. A later launch hands its arguments to the running one.
//
// Kept instead of GApplication's uniqueness and command-line forwarding,
// which need the D-Bus session bus (without one every launch would run as an
// instance of its own); this needs only $XDG_RUNTIME_DIR. It also keeps the
// hand-over rules GApplication would not apply: arguments that are not UTF-8
// are dropped with a line, deep links go first when the arguments exceed
// kMaxHandOverBytes, and an instance that is there but does not take the
// message is told apart (Failed) from none, so the new launch starts
// without clearing that instance's echo canceller.
enum class HandOver { Delivered, NoInstance, Failed };

// The largest hand-over message, newline included; the listener reads no more.
inline constexpr std::size_t kMaxHandOverBytes = 1 << 20;

struct HandOverArguments {
  std::vector<std::string> args;
  std::size_t left_out = 0;
};

// The arguments (UTF-8 text) that fit one hand-over message together with
// `working_directory`: all of them in launch order when they fit; otherwise
// those `first` picks, then the others, each group in launch order, every
// argument taken while it still fits and counted in `left_out` when not.
HandOverArguments fit_for_hand_over(const std::vector<std::string>& args, const std::string& working_directory,
                                    const std::function<bool(const std::string&)>& first);

// Sends `args` and `working_directory` to the running instance. A message
// over kMaxHandOverBytes is not sent (Failed): fit the arguments first.

HandOver hand_over_to_running_instance(const std::string& socket_path, const std::vector<std::string>& args,
                                       const std::string& working_directory);

class SingleInstanceListener {
 public:
  using OnLaunch = std::function<void(std::vector<std::string> args, std::string working_directory)>;

  // Removes a stale socket file and listens; throws std::system_error when
  // the socket cannot be bound. `on_launch` runs on the listener thread.
  SingleInstanceListener(std::string socket_path, OnLaunch on_launch);
  ~SingleInstanceListener();
  SingleInstanceListener(const SingleInstanceListener&) = delete;
  SingleInstanceListener& operator=(const SingleInstanceListener&) = delete;

  const std::string& path() const { return path_; }

 private:
  void serve();

  std::string path_;
  OnLaunch on_launch_;
  int listen_fd_ = -1;
  int wake_fds_[2] = {-1, -1};
  std::jthread thread_;
};

}  // namespace velka
