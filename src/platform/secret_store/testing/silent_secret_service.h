/*
 * Connects to a message bus, takes the Secret Service's name and swallows the method calls sent to
 * it, so callers get neither a reply nor an error. The constructor connects, installs the filter
 * and requests the name, in that order. After that the filter alone does the work, until the
 * destructor closes the connection.
 */
#pragma once

#include <gio/gio.h>

#include <stdexcept>
#include <string>

namespace velka::testing {

// Owns the Secret Service's name on a bus and never answers a call, like a
// hung keyring daemon.
class SilentSecretService {
 public:
  explicit SilentSecretService(const std::string& address) {
    GError* error = nullptr;
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection_) throw std::runtime_error(error->message);
    // Must come before the name is requested: without the filter, GDBus would answer a call with
    // an error instead of silence.
    g_dbus_connection_add_filter(connection_, drop_calls, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.secrets", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!reply) throw std::runtime_error(error->message);
    g_variant_unref(reply);
  }
  SilentSecretService(const SilentSecretService&) = delete;
  SilentSecretService& operator=(const SilentSecretService&) = delete;
  ~SilentSecretService() {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }

 private:
  static GDBusMessage* drop_calls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
    // Replies still pass, or the constructor's own RequestName call would time out.
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) return message;
    // The filter owns the message it is given, so dropping it means releasing it.
    g_object_unref(message);
    return nullptr;
  }

  GDBusConnection* connection_ = nullptr;
};

}  // namespace velka::testing
