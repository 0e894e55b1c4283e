#include "velka/platform/x11/shown_clients.h"

#include <X11/Xatom.h>

#include <ranges>

namespace velka::platform::x11 {

std::optional<std::vector<ShownClient>> shown_clients(Connection& connection) {
  auto bottom_first = connection.items(connection.root(), connection.atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
  if (!bottom_first) return std::nullopt;
  std::vector<ShownClient> shown;
  for (unsigned long window : *bottom_first | std::views::reverse) {
    ShownClient client{window, {}};
    // Window managers unmap minimised windows and those of other desktops.
    if (XGetWindowAttributes(connection.display(), window, &client.attributes) &&
        client.attributes.map_state == IsViewable) {
      shown.push_back(client);
    }
  }
  // A window that closed meanwhile is simply left out.
  connection.take_error();
  return shown;
}

}  // namespace velka::platform::x11
