/*
 * Starts a helper process early with its standard output on a pipe, and collects its one-line
 * answer later under a time limit. pid_ carries the state: positive while a child is left to reap,
 * -1 when none was started or it has been ended. Both answer and the destructor go through
 * end_child, which does nothing the second time.
 */
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "velka/gl/gl_renderer.h"

extern char** environ;

namespace velka::gl {

GlRendererProbe::GlRendererProbe(const std::filesystem::path& executable, std::string_view argument) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  Fd read_end(out[0]);
  // This end must go with the constructor: if this process kept it open, read would not report end
  // of file once the child exits.
  const Fd write_end(out[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
  // The driver's own complaints are not the app's to show.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = executable.string();
  std::string arg(argument);
  char* argv[] = {program.data(), arg.data(), nullptr};
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pid_ > 0) output_ = std::move(read_end);
}

GlRendererProbe::~GlRendererProbe() { end_child(); }

std::optional<std::string> GlRendererProbe::answer(std::chrono::milliseconds deadline) {
  if (pid_ <= 0) return std::nullopt;
  const auto until = std::chrono::steady_clock::now() + deadline;
  std::string text;
  char buffer[256];
  for (;;) {
    // The wait shrinks from round to round: of 500 ms, output that arrives after 200 ms leaves 300
    // ms for the next poll.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd waiting{output_.get(), POLLIN, 0};
    if (left.count() <= 0) break;
    const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t got = read(output_.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  end_child();
  text = text.substr(0, text.find('\n'));
  if (text.empty()) return std::nullopt;
  return text;
}

void GlRendererProbe::end_child() {
  if (pid_ <= 0) return;
  // A child that answered has exited or is about to; one that hangs in a driver is ended.
  kill(pid_, SIGKILL);
  // Until the child is reaped here its pid cannot be reused, so the kill above cannot hit another
  // process.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  output_ = Fd();
}

}  // namespace velka::gl
