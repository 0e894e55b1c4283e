/*
 * Lets a WebKit automation session drive the application's existing window. enable_automation
 * allows sessions on the context and waits for one to start. The session is then told the
 * product's name and version, and its request for a web view gets the window's own view, or null
 * once the window is gone.
 */
#include "automation.h"

#include "velka/build_config.h"
#include "velka/glib_ptr.h"

namespace velka {
namespace {

struct AutomationTarget {
  const AppConfig* config;
  MainWindow* window;
};

WebKitWebView* existing_view(WebKitAutomationSession*, gpointer raw) {
  auto* target = static_cast<AutomationTarget*>(raw);
  return target->window->exists() ? target->window->web_view() : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer raw) {
  auto* target = static_cast<AutomationTarget*>(raw);
  const GPtr<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), target->config->product_name.c_str());
  webkit_application_info_set_version(info.get(), build::version_major, build::version_minor, build::version_patch);
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view", G_CALLBACK(existing_view), raw);
}

}  // namespace

void enable_automation(WebKitWebContext* context, const AppConfig& config, MainWindow& window) {
  // Static, since the signal handlers keep its address after this function returns; config and
  // window must outlive the sessions too.
  static AutomationTarget target;
  target = {&config, &window};
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &target);
}

}  // namespace velka
