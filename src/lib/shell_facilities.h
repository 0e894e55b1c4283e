#pragma once

#include <functional>
#include <set>
#include <string>

#include "main_window.h"
#include "velka/command_registry.h"
#include "velka/event_hub.h"

namespace velka {

// The few shell facilities the page needs besides the seven commands:
// events, the browser opener, popup menus, window drags and restart.
// Names are "shell:<facility>.<operation>".
std::set<std::string> permitted_shell_facilities();

bool is_shell_facility_name(const std::string& name);

// Opens an https URL with the desktop's default handler.
void open_in_browser(const std::string& url, std::function<void(std::string error)> done);

class ShellFacilities {
 public:
  ShellFacilities(std::set<std::string> permitted, EventHub& events, MainWindow& window, std::function<void()> restart);

  void handle(const std::string& name, const Json& args, ReplyFn reply);

 private:
  void popup_menu(const Json& args, ReplyFn reply);
  void start_drag(ReplyFn reply);

  std::set<std::string> permitted_;
  EventHub& events_;
  MainWindow& window_;
  std::function<void()> restart_;
};

}  // namespace velka
