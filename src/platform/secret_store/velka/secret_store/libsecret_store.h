#pragma once

#include <chrono>

#include "velka/secret_store/secret_store.h"

namespace velka {

// The desktop's Secret Service (e.g. gnome-keyring), reached over the D-Bus
// session bus through libsecret. Items live in the default collection.
//
// An item in a locked collection is unlocked first, so the service may ask
// the user (an unlock prompt); if the collection stays locked, read throws
// rather than report the item missing, so no second item gets created.
class LibsecretStore : public SecretStore {
 public:
  // Every call through this store must be answered within `answer_within`
  // of its construction, all calls together; a service that does not answer
  // in time (hung, never replying) makes the call fail. Time the user spends
  // at an unlock prompt does not count: a prompt gets `prompt_within` of its
  // own and counts as declined when unanswered by then.
  explicit LibsecretStore(std::chrono::milliseconds answer_within,
                          std::chrono::milliseconds prompt_within = std::chrono::minutes(2));

  std::optional<std::string> read(const std::string& service, const std::string& account) override;
  void create(const std::string& service, const std::string& account, const std::string& label,
              const std::string& secret) override;

 private:
  friend class LibsecretCall;

  std::chrono::milliseconds answer_within_;
  std::chrono::milliseconds prompt_within_;
  std::chrono::steady_clock::time_point answer_by_;
};

}  // namespace velka
