/*
 * Opens the auth store at start-up and places it in the application state. The sealing key is
 * obtained from the secret store first; without one the store still opens, in plaintext mode, and
 * the reason is logged. An unusable configuration directory is the one condition reported as an
 * error here.
 */
#include "velka/auth_storage/init_auth_storage.h"

#include <glib.h>

#include "velka/auth_storage/store_key.h"
#include "velka/build_config.h"

namespace velka {

std::shared_ptr<AuthStorage> open_auth_storage(SecretStore& secrets, const std::string& service,
                                               const std::filesystem::path& config_dir, DiagnosticSink log) {
  StoreKeyOutcome key = obtain_store_key(secrets, service);
  if (!key.key) log(kPlaintextFallbackPrefix + key.fallback_reason);
  // The log is moved away here, so the fallback line has to be written before this.
  return std::make_shared<AuthStorage>(std::move(key.key), config_dir / kStoreFileName, std::move(log));
}

Result<> init_auth_storage(AppState& state, SecretStore& secrets) {
  const std::filesystem::path config_home = g_get_user_config_dir();
  // A relative path would make the store's location depend on the working directory.
  if (config_home.empty() || !config_home.is_absolute()) {
    return Error{"cannot resolve the configuration directory (got \"" + config_home.string() + "\")"};
  }
  const std::string app_id(build::app_id);
  state.manage(open_auth_storage(secrets, app_id, config_home / app_id));
  return {};
}

}  // namespace velka
