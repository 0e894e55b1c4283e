#pragma once

#include <functional>
#include <string>
#include <vector>

#include "velka/command_registry.h"
#include "velka/event_hub.h"
#include "velka/result.h"

namespace velka {

// One entry of a popup menu as the page describes it.
struct MenuEntry {
  bool separator = false;
  std::string id;
  std::string text;
};

// Reads the `items` of a menu popup: each one an object, either
// {"separator": true} or {"id": string, "text": string}. Returns the entries
// in order; throws CommandFailure naming the first item that is neither.
std::vector<MenuEntry> parse_menu_items(const Json& items);

// The desktop side of the shell commands: GTK in the app, fakes in tests.
// Every member runs on the main thread.
// Told once whether a URL was handed to the browser.
using OpenDone = std::function<void(Result<> opened)>;

class DesktopShell {
 public:
  virtual ~DesktopShell() = default;
  // Opens a URL the opener permits in the default browser; `done` gets
  // success or the error text.
  virtual void open_url(const std::string& url, OpenDone done) = 0;
  // Pops the menu up at the last mouse press over the window; replies with
  // the chosen item's id, or null when the menu is dismissed, once it is gone.
  // Throws CommandFailure when the menu cannot be shown.
  virtual void popup_menu(const std::vector<MenuEntry>& items, ReplyFn reply) = 0;
  // Starts moving the window from the last mouse press; throws
  // CommandFailure when there is no press to drag from.
  virtual void start_drag() = 0;
  // Starts the application afresh in this process from its executable file
  // as it is now; does not return when that works. Throws CommandFailure with
  // the reason, the app running on as before, when the file cannot be run.
  virtual void restart() = 0;
};

// The shell facilities the page may use, as commands of the one registry
// (page-side names "shell:<facility>.<operation>"): event listen/unlisten,
// the URL opener, the popup menu, window drags and restart.
void register_shell_commands(CommandRegistry& registry, EventHub& events, DesktopShell& shell);

}  // namespace velka
