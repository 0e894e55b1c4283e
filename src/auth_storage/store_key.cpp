/*
 * Gets the sealing key from a secret store, creating it on first use, and turns a bad secret or a
 * SecretStoreError into a reason for going without.
 */
#include "velka/auth_storage/store_key.h"

#include "velka/auth_storage/base64.h"
#include "velka/auth_storage/secure_random.h"

namespace velka {
namespace {

StoreKeyOutcome fallback(std::string reason) { return {std::nullopt, std::move(reason)}; }

StoreKeyOutcome key_from_secret(const std::string& secret) {
  std::string bytes;
  try {
    bytes = decode_base64(secret);
  } catch (const Base64Error& e) {
    return fallback(e.what());
  }
  if (bytes.size() != SealingKey::kKeyBytes) return fallback("stored key has invalid length");
  return {SealingKey(bytes), {}};
}

}  // namespace

StoreKeyOutcome obtain_store_key(SecretStore& secrets, const std::string& service) {
  try {
    // A secret that exists is final, even a bad one: replacing it would make anything sealed under
    // the old key unreadable.
    if (auto secret = secrets.read(service, kStoreKeyAccount)) return key_from_secret(*secret);
    const std::string fresh = secure_random_bytes(SealingKey::kKeyBytes);
    // Stored before it is returned, so a key that could not be saved is dropped and nothing gets
    // sealed under it.
    secrets.create(service, kStoreKeyAccount, service + " auth storage key", encode_base64(fresh));
    return {SealingKey(fresh), {}};
  } catch (const SecretStoreError& e) {
    return fallback(e.what());
  }
}

}  // namespace velka
