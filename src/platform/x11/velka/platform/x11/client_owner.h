#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>

#include "velka/platform/x11/connection.h"

namespace velka::platform::x11 {

// What the X-Resource extension tells about the client connection that
// made a window.
struct ClientIds {
  std::optional<XID> resource_base;  // shared by everything the client made
  std::optional<std::int32_t> pid;   // known for clients on this machine only
};

// Asks the server; empty where it lacks X-Resource 1.2 or the window is gone.
ClientIds client_ids_of(Connection& connection, Window window);

// The owner of a window that declares no process: its client's process,
// else a stand-in for the client itself, -1 - its resource base (negative,
// so never a process id), else none.
std::optional<std::int32_t> owner_of(const ClientIds& client);

}  // namespace velka::platform::x11
