/*
 * Binds the page's `shell:` commands to an EventHub and a DesktopShell. A handler reads its
 * arguments from the Invocation, makes the checks that the declared argument list leaves open, and
 * then makes its call on the hub or the desktop. Bad input ends in a CommandFailure before that
 * call. Synchronous handlers answer with their return value; opening a URL and showing a menu
 * answer through a ReplyFn. The handlers hold references to the hub and the desktop, so both must
 * outlive the registry's use of them.
 */
#include "velka/shell_commands.h"

#include "velka/host_protocol.h"
#include "velka/url_rules.h"

namespace velka {
namespace {

// Expects arguments already checked against the command's `.args`: at() and get() throw JSON
// exceptions, not a CommandFailure, for a missing key or another type.
std::string text_arg(const Invocation& call, const char* key) { return call.args.at(key).get<std::string>(); }

std::string nonempty_text_arg(const Invocation& call, const char* command, const char* key) {
  auto text = text_arg(call, key);
  if (text.empty()) throw CommandFailure(std::string("command ") + command + ": argument `" + key + "` is empty");
  return text;
}

std::string menu_item_error(std::size_t index, const std::string& problem) {
  return "command shell:menu.popup: item " + std::to_string(index) + " " + problem;
}

}  // namespace

// Keeps the page's order. The first bad item throws with its zero-based index, so a partial menu
// never comes out.
std::vector<MenuEntry> parse_menu_items(const Json& items) {
  std::vector<MenuEntry> entries;
  std::size_t index = 0;
  for (const auto& item : items) {
    if (!item.is_object()) throw CommandFailure(menu_item_error(index, "must be an object"));
    const auto separator = item.find("separator");
    // A missing, null or false `separator` falls through to an ordinary entry, which then needs
    // `id` and `text`.
    if (separator != item.end() && !separator->is_null()) {
      if (!separator->is_boolean())
        throw CommandFailure(menu_item_error(index, "has a `separator` that is not a boolean"));
      if (separator->get<bool>()) {
        entries.push_back(MenuEntry{.separator = true, .id = {}, .text = {}});
        ++index;
        continue;
      }
    }
    MenuEntry entry;
    // Pointers to the two fields let one loop check and fill both; `id` comes first, so an item
    // lacking both is reported for `id`.
    for (auto [key, field] : {std::pair{"id", &entry.id}, std::pair{"text", &entry.text}}) {
      const auto value = item.find(key);
      if (value == item.end() || !value->is_string()) {
        throw CommandFailure(menu_item_error(index, std::string("needs `") + key + "` as a string"));
      }
      *field = value->get<std::string>();
    }
    entries.push_back(std::move(entry));
    ++index;
  }
  return entries;
}

void register_shell_commands(CommandRegistry& registry, EventHub& events, DesktopShell& shell) {
  registry.add(CommandDef{
      .name = protocol::command::event_listen.name,
      .shell_values = {},
      .args = protocol::command::event_listen.args,
      .run = SyncHandler([&events](Invocation& call) -> Json {
        return events.listen_page(nonempty_text_arg(call, "shell:event.listen", "event"));
      }),
  });
  registry.add(CommandDef{
      .name = protocol::command::event_unlisten.name,
      .shell_values = {},
      .args = protocol::command::event_unlisten.args,
      .run = SyncHandler([&events](Invocation& call) -> Json {
        events.unlisten_page(text_arg(call, "event"), call.args.at("id").get<std::uint64_t>());
        return nullptr;
      }),
  });
  registry.add(CommandDef{
      .name = protocol::command::opener_open_url.name,
      .shell_values = {},
      .args = protocol::command::opener_open_url.args,
      .run = AsyncHandler([&shell](Invocation& call, ReplyFn reply) {
        const auto url = text_arg(call, "url");
        // Thrown before the desktop is asked, so a refused URL is never opened.
        if (auto refusal = opener_refusal(url)) throw CommandFailure(*refusal);
        shell.open_url(url, [reply = std::move(reply)](const Result<>& opened) {
          reply(opened ? CommandOutcome::success(nullptr) : CommandOutcome::failure(opened.error()));
        });
      }),
  });
  // Listing calling_window_value() ties the command to a calling window: without one the call is
  // rejected and the desktop is not reached.
  registry.add(CommandDef{
      .name = protocol::command::menu_popup.name,
      .shell_values = {calling_window_value()},
      .args = protocol::command::menu_popup.args,
      .run = AsyncHandler([&shell](Invocation& call, ReplyFn reply) {
        shell.popup_menu(parse_menu_items(call.args.at("items")), std::move(reply));
      }),
  });
  registry.add(CommandDef{
      .name = protocol::command::window_start_drag.name,
      .shell_values = {calling_window_value()},
      .args = protocol::command::window_start_drag.args,
      .run = SyncHandler([&shell](Invocation&) -> Json {
        shell.start_drag();
        return nullptr;
      }),
  });
  registry.add(CommandDef{
      .name = protocol::command::process_restart.name,
      .shell_values = {},
      .args = protocol::command::process_restart.args,
      // Answers only when the restart did not happen: a page that is
      // replaced never reads the answer, one that stays must learn why.
      .run = SyncHandler([&shell](Invocation&) -> Json {
        shell.restart();
        return nullptr;
      }),
  });
}

}  // namespace velka
