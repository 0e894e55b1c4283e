#include "velka/secret_store/libsecret_store.h"

// The D-Bus path calls let a lookup unlock an item with a prompt whose wait
// is timed apart from the service's answers.
#define SECRET_API_SUBJECT_TO_CHANGE 1
#include <libsecret/secret.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <vector>

#include "velka/glib_ptr.h"

namespace velka {
namespace {

using namespace std::chrono;

constexpr const char* kStayedLockedText = "Secret Service: the keyring stayed locked";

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

// Cancels one call once its time is up. libsecret's sync calls spin a
// private main context, so the timer has to live on a thread of its own.
class CallDeadline {
 public:
  explicit CallDeadline(milliseconds limit)
      : limit_(limit), cancellable_(g_cancellable_new()), timer_([this](std::stop_token stop) {
          std::mutex mutex;
          std::condition_variable_any wake;
          std::unique_lock lock(mutex);
          if (!wake.wait_for(lock, stop, limit_, [] { return false; }) && !stop.stop_requested()) {
            g_cancellable_cancel(cancellable_.get());
          }
        }) {}

  GCancellable* cancellable() const { return cancellable_.get(); }
  bool expired() const { return g_cancellable_is_cancelled(cancellable_.get()); }

 private:
  milliseconds limit_;
  GObjectPtr<GCancellable> cancellable_;
  std::jthread timer_;  // last: stops before the cancellable goes away
};

// The items matching the attributes, split by whether their collection is
// unlocked.
struct ItemPaths {
  std::vector<std::string> unlocked;
  std::vector<std::string> locked;
};

std::vector<std::string> strings_of(gchar** strings) {
  std::vector<std::string> result;
  for (gchar** each = strings; each && *each; ++each) result.emplace_back(*each);
  return result;
}

}  // namespace

// One store operation against the service: every step shares the store's
// time budget, and a step that runs out of it fails with a text that says so.
class LibsecretCall {
 public:
  explicit LibsecretCall(LibsecretStore& store) : store_(store) {
    service_.reset(answered([](GCancellable* cancellable, GError** error) {
      return secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, error);
    }));
  }

  SecretService* service() const { return service_.get(); }

  // Runs `step(cancellable, &error)`; throws SecretStoreError when it sets an
  // error or the budget runs out.
  template <class Step>
  std::invoke_result_t<Step, GCancellable*, GError**> answered(Step step) {
    const auto left = duration_cast<milliseconds>(store_.answer_by_ - steady_clock::now());
    CallDeadline deadline(std::max(left, milliseconds(0)));
    GError* error = nullptr;
    auto result = step(deadline.cancellable(), &error);
    if (!error) return result;
    GErrorPtr owned(error);
    if (deadline.expired()) {
      throw SecretStoreError("Secret Service: no answer within " + std::to_string(store_.answer_within_.count()) +
                             " ms");
    }
    throw SecretStoreError(std::string("Secret Service: ") + error->message);
  }

  ItemPaths search(GHashTable* attributes) {
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    answered([&](GCancellable* cancellable, GError** error) {
      return secret_service_search_for_dbus_paths_sync(service(), item_schema(), attributes, cancellable, &unlocked,
                                                       &locked, error);
    });
    GStrvPtr owned_unlocked(unlocked);
    GStrvPtr owned_locked(locked);
    return {strings_of(unlocked), strings_of(locked)};
  }

  // Asks the service to unlock `paths`, waiting for the user if it prompts.
  // Returns false when the user declined or let the prompt run out.
  bool unlock(const std::vector<std::string>& paths) {
    std::vector<const gchar*> c_paths;
    for (const auto& path : paths) c_paths.push_back(path.c_str());
    c_paths.push_back(nullptr);
    GVariantPtr reply(answered([&](GCancellable* cancellable, GError** error) {
      return g_dbus_proxy_call_sync(G_DBUS_PROXY(service()), "Unlock", g_variant_new("(^ao)", c_paths.data()),
                                    G_DBUS_CALL_FLAGS_NONE, -1, cancellable, error);
    }));
    const gchar* prompt = nullptr;
    g_variant_get_child(reply.get(), 1, "&o", &prompt);
    if (g_strcmp0(prompt, "/") == 0) return true;

    // The user's time at the prompt is not the service's.
    const auto started = steady_clock::now();
    CallDeadline deadline(store_.prompt_within_);
    GError* error = nullptr;
    GVariantPtr result(secret_service_prompt_at_dbus_path_sync(service(), prompt, deadline.cancellable(),
                                                               G_VARIANT_TYPE("ao"), &error));
    GErrorPtr owned(error);
    store_.answer_by_ += steady_clock::now() - started;
    if (error && !deadline.expired()) throw SecretStoreError(std::string("Secret Service: ") + error->message);
    return result != nullptr;
  }

 private:
  LibsecretStore& store_;
  GObjectPtr<SecretService> service_;
};

LibsecretStore::LibsecretStore(milliseconds answer_within, milliseconds prompt_within)
    : answer_within_(answer_within), prompt_within_(prompt_within), answer_by_(steady_clock::now() + answer_within) {}

std::optional<std::string> LibsecretStore::read(const std::string& service, const std::string& account) {
  LibsecretCall call(*this);
  GHashTablePtr attributes(
      secret_attributes_build(item_schema(), "service", service.c_str(), "account", account.c_str(), nullptr));
  ItemPaths items = call.search(attributes.get());
  if (items.unlocked.empty() && items.locked.empty()) return std::nullopt;
  if (items.unlocked.empty()) {
    // Reporting a locked item as missing would have a second key created
    // and the store sealed so far lost; fail instead.
    if (!call.unlock(items.locked)) throw SecretStoreError(kStayedLockedText);
    items = call.search(attributes.get());
    if (items.unlocked.empty()) throw SecretStoreError(kStayedLockedText);
  }

  Owned<SecretValue, secret_value_unref> value(call.answered([&](GCancellable* cancellable, GError** error) {
    return secret_service_get_secret_for_dbus_path_sync(call.service(), items.unlocked.front().c_str(), cancellable,
                                                        error);
  }));
  if (!value) return std::nullopt;  // deleted meanwhile
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  if (!g_utf8_validate_len(bytes, length, nullptr)) {
    throw SecretStoreError("Secret Service: the stored secret is not UTF-8 text");
  }
  return std::string(bytes, length);
}

void LibsecretStore::create(const std::string& service, const std::string& account, const std::string& label,
                            const std::string& secret) {
  LibsecretCall call(*this);
  GObjectPtr<SecretCollection> collection(call.answered([&](GCancellable* cancellable, GError** error) {
    return secret_collection_for_alias_sync(call.service(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                            cancellable, error);
  }));
  if (!collection) throw SecretStoreError("Secret Service: no default collection");
  if (secret_collection_get_locked(collection.get()) &&
      !call.unlock({g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection.get()))})) {
    throw SecretStoreError(kStayedLockedText);
  }
  call.answered([&](GCancellable* cancellable, GError** error) {
    return secret_password_store_sync(item_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                      cancellable, error, "service", service.c_str(), "account", account.c_str(),
                                      nullptr);
  });
}

}  // namespace velka
