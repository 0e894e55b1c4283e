#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace velka::testing {

// An item of the session's keyring under a service name of its own, handled
// through secret-tool, the way a user would from outside the app.
class KeyringItem {
 public:
  explicit KeyringItem(std::string account) : account_(std::move(account)) {
    static std::atomic<int> counter = 0;
    service_ = "test.velka.auth-storage." + std::to_string(getpid()) + "." + std::to_string(counter++);
  }
  KeyringItem(const KeyringItem&) = delete;
  KeyringItem& operator=(const KeyringItem&) = delete;
  ~KeyringItem() { clear(); }

  const std::string& service() const { return service_; }

  // Replaces whatever the keyring holds for the service with `secret`.
  void store(const std::string& secret) const {
    clear();
    FILE* pipe = popen(("timeout 20 secret-tool store --label=test " + attributes()).c_str(), "w");
    ASSERT_NE(pipe, nullptr);
    std::fwrite(secret.data(), 1, secret.size(), pipe);
    ASSERT_EQ(pclose(pipe), 0) << "secret-tool store failed";
  }

  std::optional<std::string> lookup() const {
    FILE* pipe = popen(("timeout 20 secret-tool lookup " + attributes() + " 2>/dev/null").c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string secret;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) secret.append(buffer, n);
    if (pclose(pipe) != 0) return std::nullopt;
    return secret;
  }

  // How many items the keyring holds for the service, locked ones included.
  int count() const {
    FILE* pipe = popen(("timeout 20 secret-tool search --all " + attributes() + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    int items = 0;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) items += std::string(line).starts_with("[/");
    pclose(pipe);
    return items;
  }

  void clear() const { std::system(("timeout 20 secret-tool clear " + attributes() + " 2>/dev/null").c_str()); }

 private:
  std::string attributes() const { return "service " + service_ + " account " + account_; }

  std::string account_;
  std::string service_;
};

// Real-keyring tests need the private session of scripts/with-test-session.sh.
inline void require_keyring_session() {
  ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
      << "needs a D-Bus session with an unlocked keyring; run under scripts/with-test-session.sh";
}

}  // namespace velka::testing
