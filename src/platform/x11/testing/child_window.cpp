/*
 * Starts the test-window program as a separate process and learns its window id from the first
 * line it prints, in hexadecimal, through a pipe. The constructor blocks on that line and throws
 * if no usable id comes. Destruction terminates the process and reaps it.
 */
#include "child_window.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace velka::testing {
namespace {

// Reads the first line the child prints, waiting at most `timeout_ms`.
std::string first_line(int fd, int timeout_ms) {
  std::string line;
  char c = 0;
  pollfd waiting{fd, POLLIN, 0};
  while (poll(&waiting, 1, timeout_ms) > 0 && read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

}  // namespace

ChildWindow::ChildWindow(const std::vector<std::string>& arguments) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);

  std::vector<std::string> argv_text{VELKA_TEST_WINDOW_PROGRAM};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : argv_text) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, a child that died silently would never cause end of
  // file, and the read would wait out its timeout.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    throw std::runtime_error(std::string("cannot start the test window: ") + std::strerror(spawned));
  }
  const std::string line = first_line(out[0], 15000);
  close(out[0]);
  window_ = std::strtoul(line.c_str(), nullptr, 16);
  if (window_ == None) {
    // A throwing constructor never gets its destructor run, so the child has to be ended here.
    stop();
    throw std::runtime_error("the test window did not start: '" + line + "'");
  }
}

ChildWindow::~ChildWindow() { stop(); }

void ChildWindow::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace velka::testing
