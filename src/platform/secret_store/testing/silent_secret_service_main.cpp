// A Secret Service that never answers, for end-to-end tests of the app:
//   silent_secret_service BUS_ADDRESS
// owns the service's name on that bus, prints "ready" and waits to be killed.
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "testing/silent_secret_service.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BUS_ADDRESS\n", argv[0]);
    return 2;
  }
  try {
    velka::testing::SilentSecretService service(argv[1]);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) pause();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
