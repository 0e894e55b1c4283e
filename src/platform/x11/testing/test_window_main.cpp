// A window of its own process for tests and benchmarks:
//   velka-test-window [--title TEXT] [--colour RRGGBB] [--pattern] [--geometry WxH+X+Y]
//                     [--type _NET_WM_WINDOW_TYPE_...] [--above] [--undecorated] [--opacity 0..1]
// Prints the window id once the window manager shows it, then stays until
// it is terminated.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "test_window.h"

namespace {

velka::testing::TestWindowSpec parse(int argc, char** argv) {
  velka::testing::TestWindowSpec spec;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(option + " needs a value");
      return argv[++i];
    };
    if (option == "--title") {
      spec.title = value();
    } else if (option == "--colour") {
      spec.colour = std::stoul(value(), nullptr, 16);
    } else if (option == "--pattern") {
      spec.pattern = true;
    } else if (option == "--geometry") {
      const std::string geometry = value();
      if (std::sscanf(geometry.c_str(), "%ux%u+%d+%d", &spec.width, &spec.height, &spec.x, &spec.y) != 4) {
        throw std::invalid_argument("bad geometry " + geometry);
      }
    } else if (option == "--type") {
      spec.type = value();
    } else if (option == "--above") {
      spec.above = true;
    } else if (option == "--undecorated") {
      spec.undecorated = true;
    } else if (option == "--opacity") {
      spec.opacity = std::stod(value());
    } else {
      throw std::invalid_argument("unknown option " + option);
    }
  }
  return spec;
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
