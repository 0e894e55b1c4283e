/*
 * Stands in for a secret store in tests: secrets live in a map keyed by service and account
 * together, and a text placed in either failure member makes the matching call throw it as a
 * SecretStoreError until the member is reset.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "velka/secret_store/secret_store.h"

namespace velka::testing {

// An in-memory credential store that can be told to fail.
class FakeSecretStore : public SecretStore {
 public:
  std::map<std::pair<std::string, std::string>, std::string> items;
  std::optional<std::string> read_failure;
  std::optional<std::string> create_failure;
  int creates = 0;

  std::optional<std::string> read(const std::string& service, const std::string& account) override {
    if (read_failure) throw SecretStoreError(*read_failure);
    auto it = items.find({service, account});
    if (it == items.end()) return std::nullopt;
    return it->second;
  }

  void create(const std::string& service, const std::string& account, const std::string&,
              const std::string& secret) override {
    // Counted before the failure check, so an attempt that throws is counted too.
    ++creates;
    if (create_failure) throw SecretStoreError(*create_failure);
    items[{service, account}] = secret;
  }
};

}  // namespace velka::testing
