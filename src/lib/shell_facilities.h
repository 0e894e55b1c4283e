#pragma once

#include <functional>
#include <string>
#include <vector>

#include "main_window.h"
#include "velka/shell_commands.h"

namespace velka {

// Opens a URL in the desktop's default browser when the opener permits it;
// `done` gets success or the error text.
void open_in_browser(const std::string& url, OpenDone done);

// The shell commands' desktop side on GTK: browser, popup menu, window drag
// and restart for the window `main`.
class GtkDesktopShell : public DesktopShell {
 public:
  GtkDesktopShell(MainWindow& window, std::function<void()> restart);

  void open_url(const std::string& url, OpenDone done) override;
  void popup_menu(const std::vector<MenuEntry>& items, ReplyFn reply) override;
  void start_drag() override;
  void restart() override;

 private:
  MainWindow& window_;
  std::function<void()> restart_;
};

}  // namespace velka
