#include "velka/secret_store/libsecret_store.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace velka {
namespace {

// Items are matched by their two attributes only, so an item made by other
// tools (secret-tool, seahorse) with the same attributes is the same item.
const SecretSchema* item_schema() {
  static const SecretSchema schema = [] {
    SecretSchema built{};
    built.name = "org.freedesktop.Secret.Generic";
    built.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    built.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    built.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return built;
  }();
  return &schema;
}

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};

// Cancels one call once the deadline has passed. libsecret's sync calls spin
// a private main context, so the timer has to live on a thread of its own.
class CallDeadline {
 public:
  explicit CallDeadline(std::chrono::milliseconds deadline)
      : cancellable_(g_cancellable_new()), timer_([this, deadline](std::stop_token stop) {
          std::mutex mutex;
          std::condition_variable_any wake;
          std::unique_lock lock(mutex);
          if (!wake.wait_for(lock, stop, deadline, [] { return false; }) && !stop.stop_requested()) {
            g_cancellable_cancel(cancellable_.get());
          }
        }) {}

  GCancellable* cancellable() const { return cancellable_.get(); }
  bool expired() const { return g_cancellable_is_cancelled(cancellable_.get()); }

 private:
  std::unique_ptr<GCancellable, GObjectUnref> cancellable_;
  std::jthread timer_;  // last: stops before the cancellable goes away
};

SecretStoreError failure(const CallDeadline& deadline, std::chrono::milliseconds limit, GError* error) {
  std::unique_ptr<GError, GErrorFree> owned(error);
  if (deadline.expired()) {
    return SecretStoreError("Secret Service: no answer within " + std::to_string(limit.count()) + " ms");
  }
  return SecretStoreError(std::string("Secret Service: ") + (error ? error->message : "unknown failure"));
}

}  // namespace

LibsecretStore::LibsecretStore(std::chrono::milliseconds deadline) : deadline_(deadline) {}

std::optional<std::string> LibsecretStore::read(const std::string& service, const std::string& account) {
  CallDeadline deadline(deadline_);
  GError* error = nullptr;
  std::unique_ptr<SecretValue, SecretValueUnref> value(secret_password_lookup_binary_sync(
      item_schema(), deadline.cancellable(), &error, "service", service.c_str(), "account", account.c_str(), nullptr));
  if (error) throw failure(deadline, deadline_, error);
  if (!value) return std::nullopt;

  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  if (!g_utf8_validate_len(bytes, length, nullptr)) {
    throw SecretStoreError("Secret Service: the stored secret is not UTF-8 text");
  }
  return std::string(bytes, length);
}

void LibsecretStore::create(const std::string& service, const std::string& account, const std::string& label,
                            const std::string& secret) {
  CallDeadline deadline(deadline_);
  GError* error = nullptr;
  const gboolean stored = secret_password_store_sync(item_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                     secret.c_str(), deadline.cancellable(), &error, "service",
                                                     service.c_str(), "account", account.c_str(), nullptr);
  if (!stored) throw failure(deadline, deadline_, error);
}

}  // namespace velka
