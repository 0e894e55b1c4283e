#pragma once

#include <string>

#include "velka/command_registry.h"
#include "velka/wipe_window.h"

namespace velka {

// The "[wipe] overlay …" line written once the overlay change is applied.
std::string overlay_line(bool enabled, int level, unsigned behavior);

// `set_wipe_mode` and `set_wipe_menu_mode` on `window`, with the
// SavedGeometry of the app state. Level changes are queued through `post`
// and run after the command has returned. A raised level queued by the end
// of menu mode applies only while the window is still in wipe mode, so a
// restored normal window always ends at the normal level, whichever of the
// two page calls that leave from the menu comes last.
void register_wipe_commands(CommandRegistry& registry, WipeWindow& window, MainPost post);

}  // namespace velka
