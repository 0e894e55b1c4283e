#pragma once

#include <string>

#include "velka/result.h"

namespace velka {

struct WindowDefinition {
  std::string label;
  std::string title;
  int width;
  int height;
  int min_width;
  int min_height;
  bool resizable;
  bool decorated;
  bool transparent;
};

// Everything the host knows before it runs, fixed at build time.
struct AppConfig {
  std::string product_name;
  std::string version;
  std::string app_id;
  std::string url_scheme;
  std::string page_scheme;  // the app's own URI scheme serving the page
  std::string page_origin;  // e.g. "velka://app"
  WindowDefinition main_window;
};

AppConfig build_app_config();

// Builds the configuration on a short-lived thread with an 8 MiB stack while
// the caller waits. When the thread cannot be created, aborts with "unable to
// create thread with 8MiB stack"; returns the error line when building fails.
Result<AppConfig> build_app_config_on_large_stack();

}  // namespace velka
