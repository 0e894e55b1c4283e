#pragma once

#include <webkit2/webkit2.h>

#include "app_config.h"
#include "main_window.h"

namespace velka {

// WebDriver support, only for launches with --automation: the driver's
// session drives the existing window's view.
void enable_automation(WebKitWebContext* context, const AppConfig& config, MainWindow& window);

}  // namespace velka
