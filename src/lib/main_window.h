#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app_config.h"
#include "velka/glib_ptr.h"

namespace velka {

// The window `main` with its web view. GTK owns the widgets; this object
// tracks whether they still exist.
class MainWindow {
 public:
  using LinkToBrowser = std::function<void(const std::string& url)>;

  // `accelerated_compositing` false paints the page on the CPU (no GL compositing).
  MainWindow(const AppConfig& config, WebKitWebContext* context, WebKitUserContentManager* content,
             bool controlled_by_automation, bool accelerated_compositing, LinkToBrowser link_to_browser);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  bool exists() const { return window_ != nullptr; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }

  void show_page();
  // Un-minimize, show, focus: three independent requests.
  void bring_to_front();
  // The last mouse press on the page; menus and drags need a real event.
  const GdkEvent* last_button_press() const { return last_press_.get(); }
  void run_script(const std::string& script);
  // True when the page shown is the packaged one.
  bool shows_packaged_page() const;

 private:
  static gboolean on_button_press(GtkWidget*, GdkEvent* event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest*, gpointer);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);

  bool is_packaged_uri(const char* uri) const;
  std::string page_url() const;

  const AppConfig& config_;
  LinkToBrowser link_to_browser_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
  GPtr<GdkEvent, gdk_event_free> last_press_;
  std::optional<std::chrono::steady_clock::time_point> last_page_crash_;
};

}  // namespace velka
