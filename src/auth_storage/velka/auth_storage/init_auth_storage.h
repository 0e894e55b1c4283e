#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "velka/app_state.h"
#include "velka/auth_storage/auth_storage.h"
#include "velka/result.h"
#include "velka/secret_store/secret_store.h"

namespace velka {

inline constexpr const char* kStoreFileName = "supabase-auth.json";
inline constexpr const char* kPlaintextFallbackPrefix =
    "[auth-storage] encryption unavailable, falling back to plaintext: ";

// The store of `config_dir`/supabase-auth.json, sealed under the key kept in
// `secrets` for `service`, or in plaintext mode (announced on `log`) when no
// key can be had. Decided once: a key that appears later is not picked up.
std::shared_ptr<AuthStorage> open_auth_storage(SecretStore& secrets, const std::string& service,
                                               const std::filesystem::path& config_dir, DiagnosticSink log = log_line);

// How long the start may wait for the key store to answer, all calls
// together: the window waits for the store to start.
inline constexpr std::chrono::seconds kStoreKeyLookupDeadline{10};

// Opens the app's store in $XDG_CONFIG_HOME/<app id>/ with its key in
// `secrets` and registers it as application state. Returns the error text
// when the store cannot start.
Result<> init_auth_storage(AppState& state, SecretStore& secrets);

}  // namespace velka
