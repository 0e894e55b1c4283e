#pragma once

#include <optional>
#include <string>
#include <vector>

#include "velka/shell_commands.h"

namespace velka::testing {

// A desktop that records what the shell commands asked of it. Menus answer
// at once with `menu_choice`; drags fail while `drag_refusal` is set, and
// restarts while `restart_refusal` is.
// NOLINTNEXTLINE(bugprone-exception-escape): a test double; a throwing JSON null ends the test anyway.
struct FakeDesktopShell : DesktopShell {
  std::vector<std::string> opened_urls;
  std::vector<std::vector<MenuEntry>> menus;
  Json menu_choice = nullptr;
  std::optional<std::string> drag_refusal;
  int drags = 0;
  std::optional<std::string> restart_refusal;
  int restarts = 0;

  void open_url(const std::string& url, OpenDone done) override {
    opened_urls.push_back(url);
    done({});
  }
  void popup_menu(const std::vector<MenuEntry>& items, ReplyFn reply) override {
    menus.push_back(items);
    reply(CommandOutcome::success(menu_choice));
  }
  void start_drag() override {
    if (drag_refusal) throw CommandFailure(*drag_refusal);
    ++drags;
  }
  void restart() override {
    if (restart_refusal) throw CommandFailure(*restart_refusal);
    ++restarts;
  }
};

}  // namespace velka::testing
