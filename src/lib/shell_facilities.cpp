/*
 * Carries out the page's desktop requests: opening a URL, showing a menu, dragging the window and
 * restarting. The first two answer through callbacks. For a menu, popup_menu() builds the widgets
 * and a session, activating an item stores its id there, and closing the menu queues the reply and
 * then the menu's destruction. Menus and drags both start from the last button press that
 * MainWindow recorded.
 */
#include "shell_facilities.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <memory>

#include "velka/glib_ptr.h"
#include "velka/url_rules.h"

namespace velka {
namespace {

// One popup: replies with the chosen item id, or null, once the menu is gone.
struct MenuSession {
  ReplyFn reply;
  // Stays null, and is sent as such, when the menu closes without a choice.
  Json chosen = nullptr;
  bool replied = false;

  void finish() {
    // Both the idle after closing and the menu's destruction call this; the exchange lets only the
    // first one reply.
    if (std::exchange(replied, true)) return;
    reply(CommandOutcome::success(chosen));
  }
};

void on_item_activate(GtkMenuItem* entry, gpointer raw) {
  static_cast<MenuSession*>(raw)->chosen = static_cast<const char*>(g_object_get_data(G_OBJECT(entry), "velka-id"));
}

// An item's "activate" follows the menu's "deactivate": answer from an idle,
// then destroy the menu from a later one.
void on_menu_deactivate(GtkMenuShell* shell, gpointer raw) {
  // GLib runs lower numbers first: G_PRIORITY_DEFAULT_IDLE is 200 and G_PRIORITY_LOW is 300. The
  // reply thus goes out before the menu is destroyed, which also frees the session.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer raw) -> gboolean {
        static_cast<MenuSession*>(raw)->finish();
        return G_SOURCE_REMOVE;
      },
      raw, nullptr);
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer menu) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(menu));
        return G_SOURCE_REMOVE;
      },
      shell, nullptr);
}

GtkWidget* menu_entry_widget(const MenuEntry& item, MenuSession* session) {
  if (item.separator) return gtk_separator_menu_item_new();
  GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
  // The entry gets its own copy of the id, freed along with it, because the menu outlives the
  // caller's item list.
  g_object_set_data_full(G_OBJECT(entry), "velka-id", g_strdup(item.id.c_str()), g_free);
  g_signal_connect(entry, "activate", G_CALLBACK(on_item_activate), session);
  return entry;
}

}  // namespace

void open_in_browser(const std::string& url, OpenDone done) {
  if (auto refusal = opener_refusal(url)) {
    // A refused URL is answered before this function returns; the result of a launch comes later,
    // from the main loop.
    done(Error{*refusal});
    return;
  }
  auto callback = std::make_unique<OpenDone>(std::move(done));
  g_app_info_launch_default_for_uri_async(
      url.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer raw) {
        const std::unique_ptr<OpenDone> done(static_cast<OpenDone*>(raw));
        GError* raw_error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &raw_error)) {
          (*done)({});
          return;
        }
        const GErrorPtr error(raw_error);
        (*done)(Error{std::string("opener: ") + (error ? error->message : "failed to open URL")});
      },
      callback.release());  // adopted again by the callback above
}

GtkDesktopShell::GtkDesktopShell(MainWindow& window, std::function<void()> restart)
    : window_(window), restart_(std::move(restart)) {}

void GtkDesktopShell::open_url(const std::string& url, OpenDone done) { open_in_browser(url, std::move(done)); }

void GtkDesktopShell::popup_menu(const std::vector<MenuEntry>& items, ReplyFn reply) {
  GtkWidget* menu = gtk_menu_new();
  auto owned_session = std::make_unique<MenuSession>(MenuSession{std::move(reply)});
  // The signal handlers share this plain pointer, which stays valid for as long as the menu
  // exists.
  MenuSession* session = owned_session.get();
  // The menu owns the session; destroying the menu answers if nothing did.
  g_object_set_data_full(G_OBJECT(menu), "velka-session", owned_session.release(), [](gpointer raw) {
    const std::unique_ptr<MenuSession> session(static_cast<MenuSession*>(raw));
    session->finish();
  });
  for (const auto& item : items) gtk_menu_shell_append(GTK_MENU_SHELL(menu), menu_entry_widget(item, session));
  gtk_widget_show_all(menu);
  gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(window_.window()), nullptr);
  g_signal_connect(menu, "deactivate", G_CALLBACK(on_menu_deactivate), session);
  gtk_menu_popup_at_pointer(GTK_MENU(menu), window_.last_button_press());
  if (!gtk_widget_get_visible(menu)) {
    // No pointer grab could be taken: the menu never showed.
    session->replied = true;
    // The session is marked as replied first, so its cleanup during this destroy sends nothing and
    // the exception is the only answer.
    gtk_widget_destroy(menu);
    throw CommandFailure("command shell:menu.popup: the menu could not be shown");
  }
}

void GtkDesktopShell::start_drag() {
  const GdkEvent* press = window_.last_button_press();
  // A double click also arrives through the button-press signal, as GDK_2BUTTON_PRESS, and is
  // refused here.
  if (!press || press->type != GDK_BUTTON_PRESS) {
    throw CommandFailure("command shell:window.start_drag: no mouse press to drag from");
  }
  const auto& button = press->button;
  // The window manager takes over the drag, so it needs the button, root coordinates and timestamp
  // of the original press.
  gtk_window_begin_move_drag(window_.window(), static_cast<gint>(button.button), static_cast<gint>(button.x_root),
                             static_cast<gint>(button.y_root), button.time);
}

void GtkDesktopShell::restart() { restart_(); }

}  // namespace velka
