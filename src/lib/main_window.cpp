/*
 * Builds the GTK window and its WebKit view, then steers them through signal handlers that receive
 * the object as user data. The constructor sets everything up but loads nothing; show_page() loads
 * the page and shows the window. Navigation and media requests are both judged by whether a URI
 * lies under the configured page origin. When GTK destroys the window, on_destroy() clears both
 * widget pointers, and the methods that may run later test them first.
 */
#include "main_window.h"

#include <string_view>

#include "velka/log.h"
#include "velka/url_rules.h"

namespace velka {

// The config is kept by reference and read again whenever the page URL is built, so it must
// outlive this object.
MainWindow::MainWindow(const AppConfig& config, WebKitWebContext* context, WebKitUserContentManager* content,
                       bool controlled_by_automation, bool accelerated_compositing, LinkToBrowser link_to_browser)
    : config_(config), link_to_browser_(std::move(link_to_browser)) {
  const auto& def = config.main_window;
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_widget_set_name(GTK_WIDGET(window_), def.label.c_str());
  gtk_window_set_role(window_, def.label.c_str());
  gtk_window_set_title(window_, def.title.c_str());
  gtk_window_set_default_size(window_, def.width, def.height);
  GdkGeometry geometry{};
  geometry.min_width = def.min_width;
  geometry.min_height = def.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window_, def.resizable);
  gtk_window_set_decorated(window_, def.decorated);

  if (def.transparent) {
    // An RGBA visual lets the page's transparent areas show the desktop.
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
    // Null means the screen has no such visual, and the window then keeps its default one. A
    // visual has to be chosen before the window is realized, which happens when show_page() shows
    // it.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
      gtk_widget_set_visual(GTK_WIDGET(window_), visual);
    }
    // Keeps GTK from painting the theme's background, which would cover the desktop behind the
    // page.
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
  }

  // Spoken replies start without a click; the default policy lets only silent media play on its own.
  g_autoptr(WebKitWebsitePolicies) policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  // These four properties can be given only at construction, so the context, content manager,
  // automation flag and policies must be ready by now.
  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                           content, "is-controlled-by-automation", controlled_by_automation,
                                           "website-policies", policies, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // With a GPU WebKit's own default (compositing on) stays.
  if (!accelerated_compositing) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  if (def.transparent) {
    // Alpha 0 removes the view's own opaque backdrop, which would otherwise fill the transparent
    // areas of the page.
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(web_view_, &clear);
  }

  g_signal_connect(web_view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(web_view_, "permission-request", G_CALLBACK(on_permission_request), this);
  g_signal_connect(web_view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  // The container takes over the view's floating reference, so destroying the window takes the
  // view with it.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
}

MainWindow::~MainWindow() {
  // A null window_ means on_destroy() has already run and there is nothing left to release.
  // Otherwise the handlers are disconnected first, so that destroying the window cannot call back
  // into an object that is being torn down.
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(web_view_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

void MainWindow::show_page() {
  // Call this only while the window exists: unlike bring_to_front(), it does not test the
  // pointers.
  webkit_web_view_load_uri(web_view_, page_url().c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void MainWindow::bring_to_front() {
  if (!window_) return;
  gtk_window_deiconify(window_);
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void MainWindow::run_script(const std::string& script) {
  if (!web_view_) return;
  // With no callback the call does not wait, and neither the script's value nor an exception it
  // throws is reported here.
  webkit_web_view_evaluate_javascript(web_view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

std::string MainWindow::page_url() const { return config_.page_origin + "/index.html"; }

bool MainWindow::is_packaged_uri(const char* uri) const {
  if (!uri) return false;
  const std::string prefix = config_.page_origin + "/";
  return std::string_view(uri).starts_with(prefix);
}

bool MainWindow::shows_packaged_page() const {
  return web_view_ && is_packaged_uri(webkit_web_view_get_uri(web_view_));
}

gboolean MainWindow::on_button_press(GtkWidget*, GdkEvent* event, gpointer raw) {
  auto* self = static_cast<MainWindow*>(raw);
  // GTK's event is valid only during the handler, so a copy is kept and the previous one freed.
  // Returning FALSE lets the web view handle the press as well.
  self->last_press_.reset(gdk_event_copy(event));
  return FALSE;
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer raw) {
  auto* self = static_cast<MainWindow*>(raw);
  // A response decision is not a navigation decision, so the cast below would not fit it; FALSE
  // leaves it to WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;

  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view target(uri ? uri : "");

  // Only the packaged page is ever shown: every other navigation, about:blank
  // and about:srcdoc included, is refused.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && self->is_packaged_uri(uri)) {
    // Only a navigation inside this view gets here. A request for a new window is refused below
    // even when its URI is a packaged one.
    webkit_policy_decision_use(decision);
    return TRUE;
  }

  // Some refused link clicks go to the browser instead.
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    // WebKit reports button 0 when no mouse started the navigation, so a link followed from the
    // keyboard has primary_button false.
    const LinkClick click{
        .url = target,
        .primary_button = webkit_navigation_action_get_mouse_button(action) == 1,
        .opens_new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
        .control = (modifiers & GDK_CONTROL_MASK) != 0,
        .shift = (modifiers & GDK_SHIFT_MASK) != 0,
        .super_key = (modifiers & (GDK_SUPER_MASK | GDK_META_MASK)) != 0,
        .alt = (modifiers & GDK_MOD1_MASK) != 0,
    };
    // The target only views text owned by the request, so the callback gets a string of its own.
    // The navigation is still refused below, whether or not the browser takes the link.
    if (link_click_goes_to_browser(click)) self->link_to_browser_(std::string(target));
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean MainWindow::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer raw) {
  auto* self = static_cast<MainWindow*>(raw);
  // Denial is the starting point: a request that is not for user media, such as one for
  // geolocation, keeps this value. Returning TRUE at the end tells WebKit that the request has
  // been answered.
  bool grant = false;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    grant = grants_media_request({
        .audio = webkit_user_media_permission_is_for_audio_device(media) != FALSE,
        .video = webkit_user_media_permission_is_for_video_device(media) != FALSE,
        .display = webkit_user_media_permission_is_for_display_device(media) != FALSE,
        .from_packaged_page = self->shows_packaged_page(),
    });
  }
  if (grant) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

void MainWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer raw) {
  auto* self = static_cast<MainWindow*>(raw);
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "it crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it exceeded its memory limit"
                                                                         : "it was ended";
  // A page that keeps ending is left blank rather than restarted in a loop.
  constexpr auto kCalmAfter = std::chrono::seconds(30);
  const auto now = std::chrono::steady_clock::now();
  const bool again_soon = self->last_page_crash_ && now - *self->last_page_crash_ < kCalmAfter;
  // The time is stored at each end, reloaded or not, so the gap runs from the previous end. Ends
  // at 0 s and 40 s both reload the page; one at 60 s comes 20 s after the last and does not.
  self->last_page_crash_ = now;
  if (again_soon) {
    log_line("[webview] the page's process ended again within " + std::to_string(kCalmAfter.count()) + " s (" + why +
             "); not reloading");
    return;
  }
  log_line(std::string("[webview] the page's process ended (") + why + "); reloading the page");
  webkit_web_view_load_uri(self->web_view_, self->page_url().c_str());
}

void MainWindow::on_destroy(GtkWidget*, gpointer raw) {
  auto* self = static_cast<MainWindow*>(raw);
  // Both pointers are cleared together, so exists(), run_script() and shows_packaged_page() agree
  // that the window is gone and the destructor does not destroy it again.
  self->window_ = nullptr;
  self->web_view_ = nullptr;
  self->last_press_.reset();
}

}  // namespace velka
