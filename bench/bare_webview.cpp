// A bare WebKitGTK window showing one page, for comparing start-up cost with
// the app: prints the wall-clock time (ms since the epoch) at which the
// page finished loading, then quits; given a title prefix as well, it quits
// once the page's title starts with it instead, and prints that title (what
// a web process writes to a pipe may never be flushed).
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) return 2;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 960, 600);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  char* done_title = argc > 2 ? argv[2] : nullptr;
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     g_print("loaded %" G_GINT64_FORMAT "\n", g_get_real_time() / 1000);
                     if (!done) gtk_main_quit();
                   }),
                   done_title);
  g_signal_connect(view, "notify::title", G_CALLBACK(+[](WebKitWebView* page, GParamSpec*, gpointer done) {
                     const char* title = webkit_web_view_get_title(page);
                     if (!done || !title || !g_str_has_prefix(title, static_cast<const char*>(done))) return;
                     g_print("%s\n", title);
                     gtk_main_quit();
                   }),
                   done_title);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
