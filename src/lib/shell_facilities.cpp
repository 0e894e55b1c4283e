#include "shell_facilities.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <memory>

#include "velka/url_rules.h"

namespace velka {
namespace {

constexpr std::string_view kPrefix = "shell:";

std::string string_arg(const Json& args, const char* key) {
  if (!args.is_object()) return {};
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// One popup: replies with the chosen item id, or null, once the menu is gone.
struct MenuSession {
  ReplyFn reply;
  Json chosen = nullptr;
  bool replied = false;
};

void finish_menu(MenuSession* session) {
  if (session->replied) return;
  session->replied = true;
  session->reply(CommandOutcome::success(session->chosen));
}

}  // namespace

std::set<std::string> permitted_shell_facilities() {
  return {"shell:event.listen", "shell:event.unlisten",    "shell:opener.open_url",
          "shell:menu.popup",   "shell:window.start_drag", "shell:process.restart"};
}

bool is_shell_facility_name(const std::string& name) { return name.starts_with(kPrefix); }

void open_in_browser(const std::string& url, std::function<void(std::string error)> done) {
  if (!opener_permits(url)) {
    done("opener: not allowed to open URL " + url + " (only https URLs)");
    return;
  }
  auto* callback = new std::function<void(std::string)>(std::move(done));
  g_app_info_launch_default_for_uri_async(
      url.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer raw) {
        std::unique_ptr<std::function<void(std::string)>> done(static_cast<std::function<void(std::string)>*>(raw));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          (*done)({});
        } else {
          std::string text = std::string("opener: ") + (error ? error->message : "failed to open URL");
          g_clear_error(&error);
          (*done)(text);
        }
      },
      callback);
}

ShellFacilities::ShellFacilities(std::set<std::string> permitted, EventHub& events, MainWindow& window,
                                 std::function<void()> restart)
    : permitted_(std::move(permitted)), events_(events), window_(window), restart_(std::move(restart)) {}

void ShellFacilities::handle(const std::string& name, const Json& args, ReplyFn reply) {
  if (!permitted_.contains(name)) {
    reply(CommandOutcome::failure(name + " not allowed"));
    return;
  }
  if (name == "shell:event.listen") {
    const auto event = string_arg(args, "event");
    if (event.empty()) return reply(CommandOutcome::failure(name + ": missing required argument `event`"));
    reply(CommandOutcome::success(events_.listen_page(event)));
  } else if (name == "shell:event.unlisten") {
    const auto event = string_arg(args, "event");
    auto id = args.is_object() ? args.find("id") : args.end();
    if (event.empty() || id == args.end() || !id->is_number_unsigned()) {
      return reply(CommandOutcome::failure(name + ": needs `event` and a numeric `id`"));
    }
    events_.unlisten_page(event, id->get<std::uint64_t>());
    reply(CommandOutcome::success(nullptr));
  } else if (name == "shell:opener.open_url") {
    open_in_browser(string_arg(args, "url"), [reply](std::string error) {
      reply(error.empty() ? CommandOutcome::success(nullptr) : CommandOutcome::failure(error));
    });
  } else if (name == "shell:menu.popup") {
    popup_menu(args, std::move(reply));
  } else if (name == "shell:window.start_drag") {
    start_drag(std::move(reply));
  } else if (name == "shell:process.restart") {
    reply(CommandOutcome::success(nullptr));
    restart_();
  } else {
    reply(CommandOutcome::failure(name + " not allowed"));
  }
}

void ShellFacilities::popup_menu(const Json& args, ReplyFn reply) {
  const GdkEvent* press = window_.last_button_press();
  if (!window_.exists() || !args.is_object() || !args.contains("items") || !args["items"].is_array()) {
    return reply(CommandOutcome::failure("shell:menu.popup: needs `items` and the main window"));
  }
  GtkWidget* menu = gtk_menu_new();
  auto* session = new MenuSession{std::move(reply)};
  for (const auto& item : args["items"]) {
    if (item.value("separator", false)) {
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
      continue;
    }
    const auto id = item.value("id", std::string());
    GtkWidget* entry = gtk_menu_item_new_with_label(item.value("text", std::string()).c_str());
    g_object_set_data_full(G_OBJECT(entry), "velka-id", g_strdup(id.c_str()), g_free);
    g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem* entry, gpointer raw) {
                       auto* session = static_cast<MenuSession*>(raw);
                       session->chosen = static_cast<const char*>(g_object_get_data(G_OBJECT(entry), "velka-id"));
                     }),
                     session);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  }
  gtk_widget_show_all(menu);
  gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(window_.window()), nullptr);
  // An item's "activate" follows the menu's "deactivate": answer from an idle.
  g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer raw) {
                     g_idle_add_full(
                         G_PRIORITY_DEFAULT_IDLE,
                         [](gpointer raw) -> gboolean {
                           finish_menu(static_cast<MenuSession*>(raw));
                           return G_SOURCE_REMOVE;
                         },
                         raw, nullptr);
                   }),
                   session);
  g_object_set_data_full(G_OBJECT(menu), "velka-session", session, [](gpointer raw) {
    auto* session = static_cast<MenuSession*>(raw);
    finish_menu(session);
    delete session;
  });
  g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                     // Destroy once the idle above has answered.
                     g_idle_add_full(
                         G_PRIORITY_LOW,
                         [](gpointer raw) -> gboolean {
                           gtk_widget_destroy(GTK_WIDGET(raw));
                           return G_SOURCE_REMOVE;
                         },
                         shell, nullptr);
                   }),
                   nullptr);
  gtk_menu_popup_at_pointer(GTK_MENU(menu), press);
  if (!gtk_widget_get_visible(menu)) {
    // No pointer grab could be taken: the menu never showed.
    session->replied = true;
    session->reply(CommandOutcome::failure("shell:menu.popup: the menu could not be shown"));
    gtk_widget_destroy(menu);
  }
}

void ShellFacilities::start_drag(ReplyFn reply) {
  const GdkEvent* press = window_.last_button_press();
  if (!window_.exists() || !press || press->type != GDK_BUTTON_PRESS) {
    return reply(CommandOutcome::failure("shell:window.start_drag: no mouse press to drag from"));
  }
  const auto& button = press->button;
  gtk_window_begin_move_drag(window_.window(), static_cast<gint>(button.button), static_cast<gint>(button.x_root),
                             static_cast<gint>(button.y_root), button.time);
  reply(CommandOutcome::success(nullptr));
}

}  // namespace velka
