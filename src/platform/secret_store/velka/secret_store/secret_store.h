#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace velka {

// A failure of the credential store, with a text fit to show the user.
class SecretStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The user's per-user credential store: text secrets keyed by
// (service, account).
class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The item's secret; nullopt when no such item exists. Any other failure,
  // including a secret that is not UTF-8 text, throws SecretStoreError.
  virtual std::optional<std::string> read(const std::string& service, const std::string& account) = 0;

  // Creates the item; throws SecretStoreError when the store refuses.
  virtual void create(const std::string& service, const std::string& account, const std::string& label,
                      const std::string& secret) = 0;
};

}  // namespace velka
