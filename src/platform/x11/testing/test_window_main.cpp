// A window of its own process for tests and benchmarks:
//   velka-test-window [--title TEXT] [--colour RRGGBB] [--pattern] [--geometry WxH+X+Y]
//                     [--type _NET_WM_WINDOW_TYPE_...] [--above] [--undecorated] [--opacity 0..1]
//                     [--no-pid]
// Prints the window id once the window manager shows it, then stays until
// it is terminated.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "test_window.h"

namespace {

velka::testing::TestWindowLook parse(int argc, char** argv) {
  velka::testing::TestWindowLook look;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(option + " needs a value");
      return argv[++i];
    };
    if (option == "--title") {
      look.title = value();
    } else if (option == "--colour") {
      look.colour = std::stoul(value(), nullptr, 16);
    } else if (option == "--pattern") {
      look.pattern = true;
    } else if (option == "--geometry") {
      const std::string geometry = value();
      if (std::sscanf(geometry.c_str(), "%ux%u+%d+%d", &look.width, &look.height, &look.x, &look.y) != 4) {
        throw std::invalid_argument("bad geometry " + geometry);
      }
    } else if (option == "--type") {
      look.type = value();
    } else if (option == "--above") {
      look.above = true;
    } else if (option == "--undecorated") {
      look.undecorated = true;
    } else if (option == "--opacity") {
      look.opacity = std::stod(value());
    } else if (option == "--no-pid") {
      look.declare_pid = false;
    } else {
      throw std::invalid_argument("unknown option " + option);
    }
  }
  return look;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    velka::testing::TestWindow window(parse(argc, argv));
    std::printf("0x%lx\n", window.id());
    std::fflush(stdout);
    for (;;) pause();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velka-test-window: %s\n", e.what());
    return 1;
  }
}
