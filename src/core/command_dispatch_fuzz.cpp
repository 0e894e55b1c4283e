// libFuzzer target: one command call from the page, as the bridge hands it
// to the registry. Input: the command name, a NUL byte, the JSON arguments.
// Every call must reply exactly once and nothing may escape or crash.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "velka/auth_storage/auth_storage.h"
#include "velka/auth_storage/auth_storage_commands.h"
#include "velka/builtin_commands.h"
#include "velka/capture/capture_frames.h"
#include "velka/command_registry.h"
#include "velka/shell_commands.h"
#include "velka/testing/fake_command_host.h"
#include "velka/testing/fake_desktop_shell.h"

namespace {

using namespace velka;

struct Dispatch {
  std::deque<std::function<void()>> worker_jobs;
  CommandRegistry registry{[this](auto job) { worker_jobs.push_back(std::move(job)); }, [](auto job) { job(); }};
  EventHub events{[](const std::string&, std::uint64_t, const Json&) {}};
  testing::FakeDesktopShell desktop;
  testing::FakeCommandHost host;
  std::filesystem::path store_dir;

  Dispatch() {
    register_builtin_commands(registry);
    register_auth_storage_commands(registry);
    capture::register_capture_commands(registry);  // its worker jobs are never run
    register_shell_commands(registry, events, desktop);
    const auto base = std::filesystem::temp_directory_path() / ("command-dispatch-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(base);
    store_dir = base;
    host.app_state.manage(
        std::make_shared<AuthStorage>(SealingKey(std::string(32, 'k')), store_dir / "supabase-auth.json"));
    host.window = true;
  }
  ~Dispatch() { std::filesystem::remove_all(store_dir); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Dispatch dispatch;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\0');
  const std::string name = input.substr(0, split);
  const Json args = split == std::string::npos ? Json::object() : Json::parse(input.substr(split + 1), nullptr, false);
  if (args.is_discarded()) return -1;

  int replies = 0;
  dispatch.registry.invoke(name, args, dispatch.host, [&](const CommandOutcome& outcome) {
    ++replies;
    if (!outcome.ok && outcome.error.size() > 1000) std::abort();  // page input quoted at length
  });
  const bool later = name == "capture_frames" && !dispatch.worker_jobs.empty();
  dispatch.worker_jobs.clear();
  if (replies != (later ? 0 : 1)) std::abort();
  return 0;
}
