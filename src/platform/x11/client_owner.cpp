#include "velka/platform/x11/client_owner.h"

#include <X11/extensions/XRes.h>
#include <sys/types.h>

#include <limits>

namespace velka::platform::x11 {
namespace {

struct ClientIdValues {
  long count = 0;
  XResClientIdValue* values = nullptr;
  ~ClientIdValues() { XResClientIdsDestroy(count, values); }
};

}  // namespace

ClientIds client_ids_of(Connection& connection, Window window) {
  int event_base = 0;
  int error_base = 0;
  if (!XResQueryExtension(connection.display(), &event_base, &error_base)) return {};
  // Any resource of a client names the client.
  XResClientIdSpec query{window, XRES_CLIENT_ID_XID_MASK | XRES_CLIENT_ID_PID_MASK};
  ClientIdValues ids;
  const Status status = XResQueryClientIds(connection.display(), 1, &query, &ids.count, &ids.values);
  // A server older than 1.2 refuses the request; the error is ours to drop.
  if (connection.take_error() || status != Success) return {};
  ClientIds client;
  for (long i = 0; i < ids.count; ++i) {
    const XResClientIdValue& value = ids.values[i];
    if (value.spec.mask == XRES_CLIENT_ID_XID_MASK) client.resource_base = value.spec.client;
    if (value.spec.mask == XRES_CLIENT_ID_PID_MASK) {
      const pid_t pid = XResGetClientPid(&ids.values[i]);
      if (pid > 0) client.pid = pid;
    }
  }
  return client;
}

std::optional<std::int32_t> owner_of(const ClientIds& client) {
  if (client.pid) return client.pid;
  // Resource ids have 29 bits, so the stand-in fits.
  if (client.resource_base && *client.resource_base <= XID{std::numeric_limits<std::int32_t>::max()}) {
    return -1 - static_cast<std::int32_t>(*client.resource_base);
  }
  return std::nullopt;
}

}  // namespace velka::platform::x11
