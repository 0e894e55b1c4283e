// The store as the app runs it, each in a process of its own: without any
// Secret Service, with one that never answers, and killed at random moments
// while it writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "testing/child_process.h"
#include "testing/keyring_item.h"
#include "testing/silent_secret_service.h"
#include "testing/temp_dir.h"
#include "velka/auth_storage/init_auth_storage.h"
#include "velka/build_config.h"
#include "velka/secret_store/libsecret_store.h"

namespace velka {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Used as the program path as it stands, with no PATH search, so it has to name the file itself.
const std::string kChild = VELKA_AUTH_STORAGE_CHILD;

// Each test gets its own configuration directory. Members are built in declaration order, so
// config has to stay above store_path, which is derived from it.
class SeparateProcessTest : public ::testing::Test {
 protected:
  testing::TempDir config;
  fs::path store_path = config.path() / std::string(build::app_id) / "supabase-auth.json";
};

// A session bus that offers nothing, not even activation of a keyring.
class EmptySessionBus {
 public:
  // Writes a bus configuration that names no service directory, starts dbus-daemon on it and waits
  // about 2 s at most (200 times 10 ms) for the address line. If the line does not come in time,
  // address_ holds whatever was printed so far.
  EmptySessionBus() {
    testing::write_file(dir_.path() / "bus.conf",
                        "<busconfig><type>session</type><listen>unix:dir=" + dir_.path().string() +
                            "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                            "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                            "<allow own=\"*\"/></policy></busconfig>");
    daemon_.emplace(std::vector<std::string>{"/usr/bin/dbus-daemon", "--nofork", "--print-address=1",
                                             "--config-file=" + (dir_.path() / "bus.conf").string()},
                    std::map<std::string, std::string>{});
    for (int i = 0; i < 200 && daemon_->out().find('\n') == std::string::npos; ++i) std::this_thread::sleep_for(10ms);
    address_ = daemon_->out().substr(0, daemon_->out().find('\n'));
  }
  const std::string& address() const { return address_; }

 private:
  // Declared before daemon_ so that it is destroyed after it: the daemon is killed while its
  // socket directory still exists.
  testing::TempDir dir_;
  std::optional<testing::ChildProcess> daemon_;
  std::string address_;
};

TEST_F(SeparateProcessTest, WithoutASecretServiceTheAppStoresPlaintextAndSaysWhy) {
  EmptySessionBus empty_bus;
  ASSERT_THAT(empty_bus.address(), ::testing::StartsWith("unix:"));
  // Two ways of lacking the service: a socket path with nothing behind it, where connecting fails,
  // and a live bus that has no such service.
  const std::pair<const char*, std::string> buses[] = {
      {"no session bus", "unix:path=" + (config.path() / "no-bus").string()},
      {"a bus without a Secret Service", empty_bus.address()},
  };
  for (const auto& [name, address] : buses) {
    testing::ChildProcess child({kChild, "set", "sb-session", "plain"},
                                {{"XDG_CONFIG_HOME", config.path()}, {"DBUS_SESSION_BUS_ADDRESS", address}});
    EXPECT_EQ(child.wait(30s), 0) << name << ": " << child.err();
    EXPECT_THAT(child.err(), HasSubstr("[auth-storage] encryption unavailable, falling back to plaintext: Secret "
                                       "Service: "))
        << name;
    // Both rounds share one configuration directory, so the second starts with the file the first
    // one wrote and has to end with the same content.
    EXPECT_EQ(testing::read_file(store_path), R"({"sb-session":{"encrypted":false,"value":"plain"}})") << name;
  }
}

TEST_F(SeparateProcessTest, AHungSecretServiceHoldsTheStartForTenSecondsAtMost) {
  EmptySessionBus bus;
  testing::SilentSecretService hung(bus.address());
  const auto started = std::chrono::steady_clock::now();
  testing::ChildProcess child({kChild, "set", "sb-session", "plain"},
                              {{"XDG_CONFIG_HOME", config.path()}, {"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
  // Before, two D-Bus time-outs in a row held it for about 50 s.
  EXPECT_EQ(child.wait(20s), 0) << child.err();
  // The time is only printed; the 20 s wait above is the bound that can fail the test.
  std::printf("[hung keyring] the store started after %.1f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  // Compared whole, so an extra line on stderr fails the test too.
  EXPECT_EQ(child.err(),
            "[auth-storage] encryption unavailable, falling back to plaintext: Secret Service: no answer within "
            "10000 ms\n");
  EXPECT_EQ(testing::read_file(store_path), R"({"sb-session":{"encrypted":false,"value":"plain"}})");
}

// Each round a child counts a 64 KiB value up as fast as it can and is
// killed at a random moment; the file must then hold the last number the
// child reported stored, or the one it was writing.
TEST_F(SeparateProcessTest, AKillAtAnyMomentLeavesTheOldOrTheNewValue) {
  testing::require_keyring_session();
  constexpr int kRounds = 150;
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_us(0, 15'000);
  // The seed differs on each run, so a failure has to name it for the same kill delays to be drawn
  // again.
  SCOPED_TRACE("seed " + std::to_string(seed));

  long stored = 0;
  int killed_mid_write = 0;
  for (int round = 0; round < kRounds; ++round) {
    testing::ChildProcess child({kChild, "count", "sb-session", "65536"}, {{"XDG_CONFIG_HOME", config.path()}});
    // Waits about 2 s at most for the first report, so the random delay starts once the child is
    // already storing values and the file has something to lose.
    for (int i = 0; i < 2000 && child.out().empty(); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(child.out().empty()) << "the child stored nothing: " << child.err();
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    // This also reaps the child, so it no longer writes when the file is read below.
    child.kill();

    std::istringstream reported(child.out());
    // A last line cut off by the kill ends at end-of-file instead of a newline, and eof() drops
    // it: from "41\n4" only 41 is taken.
    for (std::string line; std::getline(reported, line) && !reported.eof();) stored = std::stol(line);
    if (fs::exists(store_path.string() + ".tmp")) ++killed_mid_write;

    LibsecretStore secrets(kStoreKeyLookupDeadline);
    auto storage = open_auth_storage(secrets, std::string(build::app_id), store_path.parent_path());
    const auto value = storage->get("sb-session");
    ASSERT_TRUE(value.has_value()) << "round " << round << ": the stored value is lost";
    // stol stops at the colon, so "42:vvv" gives 42.
    const long found = std::stol(*value);
    // The child may die after the new value is in place but before its number is printed, so one
    // more than the last report is also right. With 41 reported, 41 and 42 pass, while 40 would
    // mean that a stored value was lost.
    ASSERT_TRUE(found == stored || found == stored + 1)
        << "round " << round << ": file holds " << found << ", last stored " << stored;
    // The next child counts on from the value in the file: after 42 its first report is 43.
    stored = found;
  }
  std::printf("[crash test] %d rounds, %d killed while a temporary file was being written\n", kRounds,
              killed_mid_write);
}

}  // namespace
}  // namespace velka
