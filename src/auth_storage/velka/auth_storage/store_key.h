#pragma once

#include <optional>
#include <string>

#include "velka/auth_storage/sealing_key.h"
#include "velka/secret_store/secret_store.h"

namespace velka {

inline constexpr const char* kStoreKeyAccount = "auth-storage-key";

// The store key, or why there is none (the store then runs in plaintext).
struct StoreKeyOutcome {
  std::optional<SealingKey> key;
  std::string fallback_reason;
};

// Reads the key item (service, "auth-storage-key") and creates it with 32
// fresh random bytes when it is missing. A stored secret that is not a valid
// key is reported, never replaced: it may still open an earlier store.
StoreKeyOutcome obtain_store_key(SecretStore& secrets, const std::string& service);

}  // namespace velka
