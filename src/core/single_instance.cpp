/*
 * Lets a second launch pass its arguments and working directory to the running instance over a
 * Unix stream socket. The sender writes one line of JSON and waits for the line `ok`; the
 * listener's thread reads the message, answers, and then calls on_launch_. Both ends keep to
 * kMaxHandOverBytes, so arguments that may be too long go through fit_for_hand_over() first.
 * Constructing a listener unlinks whatever lies at its path, so a hand-over should be tried before
 * that.
 */
#include "velka/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

#include "velka/fd.h"

namespace velka {
namespace {

constexpr int kReplyTimeoutMs = 5000;

// Never throws: text that is not UTF-8 (a working directory) is replaced.
std::string encode(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

sockaddr_un address_of(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating NUL must fit as well, so a path exactly as long as the array is refused.
  // Cutting it short would name another file.
  if (path.size() >= sizeof(address.sun_path)) {
    throw std::system_error(ENAMETOOLONG, std::generic_category(), "single-instance socket path");
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Reads one newline-terminated line, waiting at most timeout_ms per chunk.
bool read_line(int fd, std::string& line, int timeout_ms) {
  char buffer[4096];
  // Stops a peer that never sends a newline. The size is tested between chunks, so line can pass
  // the limit by up to 4095 bytes.
  while (line.size() < kMaxHandOverBytes) {
    pollfd pfd{fd, POLLIN, 0};
    int ready = ::poll(&pfd, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    line.append(buffer, static_cast<std::size_t>(n));
    if (auto end = line.find('\n'); end != std::string::npos) {
      line.resize(end);
      return true;
    }
  }
  return false;
}

}  // namespace

HandOverArguments fit_for_hand_over(const std::vector<std::string>& args, const std::string& working_directory,
                                    const std::function<bool(const std::string&)>& first) {
  // The message is {"args":[…],"cwd":…} and a newline; each argument adds
  // its encoded form and a comma.
  std::size_t room =
      kMaxHandOverBytes - encode({{"args", nlohmann::json::array()}, {"cwd", working_directory}}).size() - 1;
  std::vector<bool> kept(args.size(), false);
  HandOverArguments fitted;
  // Goes through one group in launch order. An argument too large for the room left is skipped,
  // and a smaller one after it may still fit.
  const auto take = [&](bool priority) {
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (first(args[i]) != priority) continue;
      // Measured after encoding, because quotes and escapes count: `ab` costs 4 bytes with its
      // quotes and 5 with the comma. The last argument needs no comma, so the sum is never too
      // low.
      const std::size_t cost = encode(args[i]).size() + 1;
      if (cost <= room) {
        room -= cost;
        kept[i] = true;
      } else {
        ++fitted.left_out;
      }
    }
  };
  take(true);
  take(false);
  if (fitted.left_out == 0) {
    fitted.args = args;  // launch order when everything fits
    return fitted;
  }
  for (bool priority : {true, false}) {
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (kept[i] && first(args[i]) == priority) fitted.args.push_back(args[i]);
    }
  }
  return fitted;
}

HandOver hand_over_to_running_instance(const std::string& socket_path, const std::vector<std::string>& args,
                                       const std::string& working_directory) {
  sockaddr_un address{};
  try {
    address = address_of(socket_path);
  } catch (const std::system_error&) {
    return HandOver::Failed;
  }
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return HandOver::Failed;
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // A missing file and a file nobody listens on both mean that no instance runs; other errors do
    // not settle that.
    return (errno == ENOENT || errno == ECONNREFUSED) ? HandOver::NoInstance : HandOver::Failed;
  }
  const std::string message = encode({{"args", args}, {"cwd", working_directory}}) + "\n";
  if (message.size() > kMaxHandOverBytes) return HandOver::Failed;
  if (!write_all(fd.get(), message)) return HandOver::Failed;
  std::string reply;
  // A write can succeed although the peer never reads it, so only the `ok` line counts as
  // delivery.
  if (!read_line(fd.get(), reply, kReplyTimeoutMs) || reply != "ok") return HandOver::Failed;
  return HandOver::Delivered;
}

SingleInstanceListener::SingleInstanceListener(std::string socket_path, OnLaunch on_launch)
    : path_(std::move(socket_path)), on_launch_(std::move(on_launch)) {
  sockaddr_un address = address_of(path_);
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::system_error(errno, std::generic_category(), "socket");
  ::unlink(path_.c_str());
  // bind() creates the socket file under the umask, so 077 keeps it to its owner from the start.
  // The mask belongs to the whole process and is put back at once.
  const mode_t old_mask = ::umask(077);
  const int bound = ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::umask(old_mask);
  if (bound != 0 || ::listen(listen_fd_, 16) != 0 || ::pipe2(wake_fds_, O_CLOEXEC) != 0) {
    // Saved first, since close() may change errno.
    const int error = errno;
    ::close(listen_fd_);
    throw std::system_error(error, std::generic_category(), "single-instance socket " + path_);
  }
  thread_ = std::jthread([this] { serve(); });
}

// serve() polls without a timeout, so a byte in the pipe wakes it. The join must come before the
// closes, or the thread could still use descriptors that are closed or already reused.
SingleInstanceListener::~SingleInstanceListener() {
  const char stop = 'x';
  [[maybe_unused]] auto written = ::write(wake_fds_[1], &stop, 1);
  if (thread_.joinable()) thread_.join();
  ::close(listen_fd_);
  ::close(wake_fds_[0]);
  ::close(wake_fds_[1]);
  ::unlink(path_.c_str());
}

void SingleInstanceListener::serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fds_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    Fd client(::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC));
    if (client.get() < 0) continue;
    std::string line;
    if (!read_line(client.get(), line, kReplyTimeoutMs)) continue;
    auto message = nlohmann::json::parse(line, nullptr, false);
    if (message.is_discarded() || !message.is_object()) continue;
    std::vector<std::string> args;
    if (auto it = message.find("args"); it != message.end() && it->is_array()) {
      for (const auto& arg : *it) {
        if (arg.is_string()) args.push_back(arg.get<std::string>());
      }
    }
    std::string cwd = message.value("cwd", std::string());
    // Sent before the callback so that the sender does not wait for it: `ok` means received, not
    // handled. The callback runs on this listener thread.
    write_all(client.get(), "ok\n");
    on_launch_(std::move(args), std::move(cwd));
  }
}

}  // namespace velka
