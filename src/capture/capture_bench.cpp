// Times `capture_frames` for a window and for the display filling a
// 1920 × 1080 and a 3840 × 2160 screen, beside a plain JPEG encode of the
// same pixels at quality 75. Each size runs in a private X session (Xvfb,
// openbox, xcompmgr) started here. Prints figures; never fails on timing.
#include <X11/Xatom.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "child_window.h"
#include "colour_probe.h"
#include "test_window.h"
#include "velka/capture/capture_sources.h"
#include "velka/platform/x11/desktop_pool.h"
#include "velka/platform/x11/x11_screen_capture.h"

extern char** environ;

namespace {

using velka::platform::PixelImage;
using velka::platform::x11::Connection;
using velka::platform::x11::DesktopPool;
using velka::platform::x11::X11ScreenCapture;

// A helper program, quiet, ended by its pid.
class Process {
 public:
  explicit Process(std::vector<std::string> argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> raw;
    for (auto& argument : argv) raw.push_back(argument.data());
    raw.push_back(nullptr);
    const int status = posix_spawnp(&pid_, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// Xvfb at the given size with a window manager and a compositing manager;
// DISPLAY points at it while it lives.
class PrivateSession {
 public:
  PrivateSession(unsigned width, unsigned height) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
    xvfb_ = std::make_unique<Process>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipe_fds[1]),
                                                               "-screen", "0", size, "-nolisten", "tcp"});
    close(pipe_fds[1]);
    std::string number;
    char c = 0;
    while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipe_fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    setenv("DISPLAY", (":" + number).c_str(), 1);
    window_manager_ = std::make_unique<Process>(std::vector<std::string>{"openbox"});
    compositor_ = std::make_unique<Process>(std::vector<std::string>{"xcompmgr"});
    wait_for_window_manager();
  }

 private:
  static void wait_for_window_manager() {
    auto connection = Connection::open();
    for (int i = 0; i < 200; ++i) {
      if (connection.items(connection.root(), connection.atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the compositor settles
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("openbox did not start");
  }

  std::unique_ptr<Process> xvfb_;
  std::unique_ptr<Process> window_manager_;
  std::unique_ptr<Process> compositor_;
};

void report(const char* target, const PixelImage& pixels) {
  DesktopPool desktops;
  const auto capture = [&] { return velka::capture::capture_on_x11(desktops).at(0); };
  const double first_call = velka::testing::ms_of([&] { capture(); });
  velka::testing::report_against_plain_encode(target, capture, pixels, first_call);
}

// Whether the display shows the busy pattern rather than a plain colour
// (the root's grey, or black).
bool shows_the_pattern(const PixelImage& image) {
  std::set<std::uint32_t> colours;
  for (std::uint32_t y = 0; y < image.height; y += image.height / 8) {
    for (std::uint32_t x = 0; x < image.width; x += image.width / 8)
      colours.insert(velka::testing::colour_at(image, x, y));
  }
  return colours.size() >= 32;
}

// The display's pixels once the compositing manager has painted our window
// across it and kept it so for a moment; none when it does not within a few
// seconds.
std::optional<PixelImage> painted_display(X11ScreenCapture& screen) {
  const auto display = screen.displays().at(0);
  int painted_in_a_row = 0;
  for (int i = 0; i < 50; ++i) {
    PixelImage image = screen.capture_display(display);
    painted_in_a_row = shows_the_pattern(image) ? painted_in_a_row + 1 : 0;
    if (painted_in_a_row == 4) return image;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

void bench_window(unsigned width, unsigned height) {
  PrivateSession session(width, height);
  const std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "+0+0";
  velka::testing::ChildWindow window({"--title", "Bench", "--pattern", "--undecorated", "--geometry", geometry});
  auto connection = Connection::open();
  report("window", X11ScreenCapture(connection).capture_window(window.id()));
}

// In a session of its own: after a window closed, the compositing manager
// now and then leaves the next one unpainted.
void bench_display(unsigned width, unsigned height) {
  PrivateSession session(width, height);
  // Our own window, so it is not chosen and the display is captured with it.
  velka::testing::TestWindow window(
      {.title = "Bench", .pattern = true, .width = width, .height = height, .undecorated = true});
  auto connection = Connection::open();
  X11ScreenCapture screen(connection);
  auto pixels = painted_display(screen);
  if (!pixels) throw std::runtime_error("the display never showed the window");
  report("display", *pixels);
}

}  // namespace

int main() {
  try {
    for (auto [width, height] : {std::pair{1920u, 1080u}, std::pair{3840u, 2160u}}) {
      std::printf("capture: on a %ux%u screen\n", width, height);
      bench_window(width, height);
      bench_display(width, height);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "capture_bench: %s\n", e.what());
    return 1;
  }
}
