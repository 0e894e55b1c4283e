/*
 * Turns two page commands into window requests: one swaps the window between its normal form and
 * the small wipe panel, the other lowers the panel while a menu is open. Both commands share one
 * state record, and the saved geometry carries the user's size and place from entering to leaving.
 * Requests run at once and in order, and the first that throws ends the command with the earlier
 * ones still applied. Level changes go through `post` instead.
 */
#include "velka/wipe_commands.h"

#include <memory>

#include "velka/host_protocol.h"
#include "velka/log.h"
#include "velka/saved_geometry.h"
#include "velka/wipe_placement.h"

namespace velka {
namespace {

constexpr LogicalSize logical(protocol::WindowSize size) { return {size.width, size.height}; }

constexpr LogicalSize kPanelSize = logical(protocol::window_size::wipe_panel);
constexpr LogicalSize kPanelMinSize = logical(protocol::window_size::wipe_panel_min);
constexpr LogicalSize kNormalSize = logical(protocol::window_size::main_window);
constexpr LogicalSize kNormalMinSize = logical(protocol::window_size::main_window_min);

struct WipeModeState {
  // Set before the first change to the window, so an enter that fails halfway still counts as wipe
  // mode and a second enter does not save over the user's geometry.
  bool in_wipe = false;
  // Tells a repeated leave, which is ignored, from a leave before any enter, which centres the
  // start-up size.
  bool left_once = false;
};

void apply_wipe_overlay(WipeWindow& window, bool enabled) {
  window.set_level(enabled ? kWipeLevel : kNormalLevel);
  log_line(overlay_line(enabled, window.level(), window.behavior()));
}

void enter_wipe(WipeWindow& window, SavedGeometry& saved, WipeModeState& state, const MainPost& post) {
  // Entering again while in wipe mode keeps the first save: the window has
  // the panel's geometry by now, and leaving must return to the user's own.
  if (!state.in_wipe) {
    const auto size = window.inner_size();
    const auto position = window.outer_position();
    saved.store({size.width, size.height, position.x, position.y});
  }
  state.in_wipe = true;
  window.set_listed(false);
  window.set_resizable(false);
  window.set_decorated(false);
  // The minimum drops before the size: a window still held to its normal minimum would not shrink
  // to the panel.
  window.set_min_size(kPanelMinSize);
  window.set_inner_size(kPanelSize);
  window.set_always_on_top(true);
  window.set_on_all_desktops(true);
  window.require_native_window();
  // Queued once the native window is known to exist, and before placing, so a failure to place the
  // panel still leaves the raise queued. The job holds `window` by reference, so the window must
  // outlive it.
  post([&window] { apply_wipe_overlay(window, true); });
  place_wipe_window(window);
  window.focus();
}

void leave_wipe(WipeWindow& window, SavedGeometry& saved, WipeModeState& state, const MainPost& post) {
  // A second leave (a double or held Escape) finds the window back where the
  // user had it; centring it then would lose that place.
  if (state.left_once && !state.in_wipe) return;
  // Taken before any change, so a poisoned lock throws with the window and the state untouched.
  const auto geometry = saved.take();
  state.in_wipe = false;
  state.left_once = true;
  window.set_listed(true);
  window.require_native_window();
  post([&window] { apply_wipe_overlay(window, false); });
  window.set_always_on_top(false);
  window.set_on_all_desktops(false);
  window.set_resizable(true);
  window.set_decorated(true);
  window.set_min_size(kNormalMinSize);
  if (geometry) {
    window.set_inner_size(PhysicalSize{geometry->width, geometry->height});
    window.set_outer_position(PhysicalPoint{geometry->x, geometry->y});
  } else {
    window.set_inner_size(kNormalSize);
    window.center(kNormalSize);
  }
  window.focus();
}

}  // namespace

std::string overlay_line(bool enabled, int level, unsigned behavior) {
  return std::string("[wipe] overlay enabled=") + (enabled ? "true" : "false") + " level=" + std::to_string(level) +
         " behavior=WindowBehavior(" + std::to_string(behavior) + ")";
}

void register_wipe_commands(CommandRegistry& registry, WipeWindow& window, MainPost post) {
  auto state = std::make_shared<WipeModeState>();
  registry.add(CommandDef{
      .name = protocol::command::set_wipe_mode.name,
      .shell_values = {calling_window_value(), state_value<SavedGeometry>("savedGeometry")},
      .args = protocol::command::set_wipe_mode.args,
      .run = SyncHandler([&window, state, post](Invocation& call) -> Json {
        auto& saved = *call.host.state().get<SavedGeometry>();
        if (call.args.at("enabled").get<bool>()) {
          enter_wipe(window, saved, *state, post);
        } else {
          leave_wipe(window, saved, *state, post);
        }
        return nullptr;
      }),
  });
  registry.add(CommandDef{
      .name = protocol::command::set_wipe_menu_mode.name,
      .shell_values = {calling_window_value()},
      .args = protocol::command::set_wipe_menu_mode.args,
      .run = SyncHandler([&window, state, post](Invocation& call) -> Json {
        const bool menu_open = call.args.at("enabled").get<bool>();
        window.require_native_window();
        // The job reads `in_wipe` when it runs, not when it is queued, so a leave that comes in
        // between cancels the raise. `menu_open` is copied because the job must not rely on `call`
        // after the command has returned.
        post([&window, state, menu_open] {
          if (menu_open) {
            window.set_level(kNormalLevel);
          } else if (state->in_wipe) {
            window.set_level(kWipeLevel);
          }
        });
        return nullptr;
      }),
  });
}

}  // namespace velka
