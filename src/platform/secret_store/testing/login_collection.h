#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace velka::testing {

// The test session's login keyring, locked and unlocked from outside the
// app: locking through the Secret Service, unlocking with gnome-keyring's
// password call, so a test never depends on a prompt to clean up.
class LoginCollection {
 public:
  static constexpr const char* kPath = "/org/freedesktop/secrets/collection/login";

  LoginCollection() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}
  LoginCollection(const LoginCollection&) = delete;
  LoginCollection& operator=(const LoginCollection&) = delete;
  // Leaves the keyring unlocked for the tests that follow.
  ~LoginCollection() {
    if (bus_) {
      unlock();
      g_object_unref(bus_);
    }
  }

  void lock() const {
    const gchar* paths[] = {kPath, nullptr};
    call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock", g_variant_new("(^ao)", paths));
    ASSERT_TRUE(locked()) << "the login collection did not lock";
  }

  void unlock() const {
    GVariant* opened = call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
                            g_variant_new("(sv)", "plain", g_variant_new_string("")));
    if (!opened) return;
    const gchar* session = nullptr;
    g_variant_get_child(opened, 1, "&o", &session);
    const std::string password = keyring_password();
    GVariant* secret = g_variant_new(
        "(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password.data(), password.size(), 1), "text/plain");
    unref(call("/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
               "UnlockWithMasterPassword", g_variant_new("(o@(oayays))", kPath, secret)));
    g_variant_unref(opened);
  }

  bool locked() const {
    GVariant* reply = call(kPath, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"));
    if (!reply) return false;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool result = g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return result;
  }

  // The password scripts/with-test-session.sh gave the login keyring.
  static std::string keyring_password() {
    const char* password = std::getenv("VELKA_TEST_KEYRING_PASSWORD");
    return password ? password : "";
  }

 private:
  static void unref(GVariant* variant) {
    if (variant) g_variant_unref(variant);
  }

  GVariant* call(const char* path, const char* interface, const char* method, GVariant* arguments) const {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.secrets", path, interface, method, arguments,
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, 20'000, nullptr, &error);
    if (error) {
      ADD_FAILURE() << method << ": " << error->message;
      g_error_free(error);
    }
    return reply;
  }

  GDBusConnection* bus_;
};

// Answers the unlock prompt the Secret Service shows on the test display
// (gcr's dialog under Xvfb): types `password` and Enter, or, without one,
// presses Escape as a user declining would. Keys sent before the dialog
// takes the focus are lost, so it tries again until `answered` says the
// caller got its answer. Fails when no prompt shows or nothing answers.
inline void answer_unlock_prompt(const std::optional<std::string>& password, const std::function<bool()>& answered) {
  const std::string window =
      "$(timeout 20 xdotool search --sync --onlyvisible --name 'Unlock Login Keyring' | head -n1)";
  const std::string keys = password
                               ? "xdotool key ctrl+a; xdotool type --delay 20 '" + *password + "'; xdotool key Return"
                               : "xdotool key Escape";
  // A new prompt while the last dialog is still closing can fail at once.
  const std::string closed =
      "for i in $(seq 100); do xdotool search --onlyvisible --name 'Unlock Login Keyring' >/dev/null || exit 0; "
      "sleep 0.1; done; exit 1";
  for (int attempt = 0; attempt < 10; ++attempt) {
    const std::string script =
        "w=" + window + "; [ -n \"$w\" ] || exit 1; xdotool windowactivate \"$w\" 2>/dev/null; sleep 0.5; " + keys;
    ASSERT_EQ(std::system(script.c_str()), 0) << "no unlock prompt showed";
    for (int wait = 0; wait < 30; ++wait) {
      if (answered()) {
        EXPECT_EQ(std::system(closed.c_str()), 0) << "the unlock prompt stayed open";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  FAIL() << "the unlock prompt took no answer";
}

}  // namespace velka::testing
