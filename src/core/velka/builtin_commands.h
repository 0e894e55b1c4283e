#pragma once

#include "velka/command_registry.h"

namespace velka {

// quit_app: ends the application with status 0.
void register_builtin_commands(CommandRegistry& registry);

}  // namespace velka
