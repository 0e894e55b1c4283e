// Latency of get and set on a warm store (the file already loaded), sealed
// with a key, writing to a temporary directory. Prints medians; never fails.
//   auth_storage_bench [CALLS]
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "velka/auth_storage/auth_storage.h"
#include "velka/auth_storage/secure_random.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times each call separately and returns the middle sample, so a few slow calls do not distort the
// result. The count must be at least 1. An even count takes the upper of the two middle samples:
// for 2000 calls, index 1000 after partial ordering.
double median_microseconds(int calls, const std::function<void()>& call) {
  std::vector<double> samples;
  samples.reserve(calls);
  for (int i = 0; i < calls; ++i) {
    const auto start = Clock::now();
    call();
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::nth_element(samples.begin(), samples.begin() + calls / 2, samples.end());
  return samples[calls / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number becomes 0 in atoi and is then raised to 1, which keeps the median
  // defined.
  const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  std::string dir_pattern = (std::filesystem::temp_directory_path() / "velka-auth-bench-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters in place, so the string holds the real
  // directory afterwards.
  if (!mkdtemp(dir_pattern.data())) return 1;
  const std::filesystem::path dir = dir_pattern;

  velka::AuthStorage storage(velka::SealingKey(velka::secure_random_bytes(32)), dir / "supabase-auth.json");
  const std::string session(4096, 's');  // a typical session JSON
  const std::string verifier(56, 'c');   // a PKCE code verifier
  // These two writes also load the store, so the timings below contain no first read of the file.
  storage.set("sb-session-code-verifier", verifier);
  storage.set("sb-session", session);

  std::printf("auth store: warm store, median of %d calls, sealed, file on %s\n", calls, dir.c_str());
  std::printf("auth store: get 4 KiB session %.1f us\n",
              median_microseconds(calls, [&] { storage.get("sb-session"); }));
  std::printf("auth store: get 56 B verifier %.1f us\n",
              median_microseconds(calls, [&] { storage.get("sb-session-code-verifier"); }));
  std::printf("auth store: set 4 KiB session %.1f us (whole file rewritten and flushed to disk)\n",
              median_microseconds(calls, [&] { storage.set("sb-session", session); }));
  // The 4 KiB session is still in the store, so this small change rewrites it too.
  std::printf("auth store: set 56 B verifier %.1f us\n",
              median_microseconds(calls, [&] { storage.set("sb-session-code-verifier", verifier); }));

  std::filesystem::remove_all(dir);
  return 0;
}
