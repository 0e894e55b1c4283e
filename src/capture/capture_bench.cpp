// Times `capture_frames` for a window and for the display filling a
// 1920 × 1080 and a 3840 × 2160 screen, beside a plain JPEG encode of the
// same pixels at quality 75. Each size runs in a private X session (Xvfb,
// openbox, xcompmgr) started here. Prints figures; never fails on timing.
#include <X11/Xatom.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_window.h"
#include "decoded_frame.h"
#include "velka/capture/capture_frames.h"
#include "velka/platform/x11/x11_screen_capture.h"

extern char** environ;

namespace {

using velka::platform::RgbaImage;
using velka::platform::x11::Connection;
using velka::platform::x11::X11ScreenCapture;

constexpr int kRuns = 8;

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

double median_ms(const std::function<void()>& work) {
  work();  // warm-up
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::ranges::sort(times);
  return times[times.size() / 2];
}

void plain_encode(const RgbaImage& image) {
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, image.pixels.data(), int(image.width), 0, int(image.height), TJPF_RGBX, &jpeg, &size, TJSAMP_420,
              75, 0);
  tjFree(jpeg);
  tjDestroy(handle);
}

void report(const char* target, const RgbaImage& pixels) {
  nlohmann::json reply;
  const double capture = median_ms([&] { reply = velka::capture::capture_frames(); });
  const double encode = median_ms([&] { plain_encode(pixels); });
  const velka::capture::CapturedFrame frame{reply.at(0).at("imageBase64"), reply.at(0).at("mimeType")};
  const RgbaImage decoded = velka::testing::decode_frame(frame);
  std::printf("  %-8s frame %ux%u, %6.0f KiB JPEG | capture_frames %7.1f ms | plain encode %7.1f ms | ratio %.2f\n",
              target, decoded.width, decoded.height, velka::testing::jpeg_bytes(frame).size() / 1024.0, capture, encode,
              capture / encode);
}

void bench(unsigned width, unsigned height) {
  PrivateSession session(width, height);
  std::printf("%ux%u screen\n", width, height);
  const std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "+0+0";
  {
    velka::testing::ChildWindow window({"--title", "Bench", "--pattern", "--undecorated", "--geometry", geometry});
    auto connection = Connection::open();
    report("window", X11ScreenCapture(connection).capture_window(window.id()));
  }
  {
    // Above the normal level, so it is not chosen and the display is captured.
    velka::testing::ChildWindow window(
        {"--title", "Bench", "--pattern", "--undecorated", "--above", "--geometry", geometry});
    auto connection = Connection::open();
    X11ScreenCapture screen(connection);
    report("display", screen.capture_display(screen.displays().at(0)));
  }
}

}  // namespace

int main() {
  try {
    bench(1920, 1080);
    bench(3840, 2160);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "capture_bench: %s\n", e.what());
    return 1;
  }
}
