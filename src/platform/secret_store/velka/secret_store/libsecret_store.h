#pragma once

#include <chrono>

#include "velka/secret_store/secret_store.h"

namespace velka {

// The desktop's Secret Service (e.g. gnome-keyring), reached over the D-Bus
// session bus through libsecret. Items live in the default collection.
class LibsecretStore : public SecretStore {
 public:
  // A call that has not finished after `deadline` (a daemon that never
  // answers, an unlock prompt nobody answers) is cancelled and fails.
  explicit LibsecretStore(std::chrono::milliseconds deadline = std::chrono::seconds(60));

  std::optional<std::string> read(const std::string& service, const std::string& account) override;
  void create(const std::string& service, const std::string& account, const std::string& label,
              const std::string& secret) override;

 private:
  std::chrono::milliseconds deadline_;
};

}  // namespace velka
