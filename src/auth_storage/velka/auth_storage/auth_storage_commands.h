#pragma once

#include "velka/command_registry.h"

namespace velka {

// auth_storage_get, auth_storage_set and auth_storage_remove, run on the
// main thread against the registered AuthStorage.
void register_auth_storage_commands(CommandRegistry& registry);

}  // namespace velka
