/*
 * Builds the application on the main thread and runs it until its loop ends. The constructor
 * registers the commands that need no window and prepares the web context; run() adds the window,
 * the window's commands and the bridge, runs setup(), and only then shows the page, so a page call
 * finds its command and state in place. Other threads reach the main loop through post_to_main.
 * Events go from events_ through deliver_to_page into the page as script, and command-line URLs,
 * from this launch or a later one, enter as deep-link events.
 */
#include "application.h"

#include <glib-unix.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "automation.h"
#include "dev_tls.h"
#include "launch.h"
#include "page_assets.h"
#include "velka/auth_storage/auth_storage_commands.h"
#include "velka/auth_storage/init_auth_storage.h"
#include "velka/build_config.h"
#include "velka/builtin_commands.h"
#include "velka/content_policy.h"
#include "velka/deep_links.h"
#include "velka/glib_ptr.h"
#include "velka/host_protocol.h"
#include "velka/log.h"
#include "velka/running_executable.h"
#include "velka/saved_geometry.h"
#include "velka/secret_store/libsecret_store.h"
#include "velka/shell_commands.h"
#include "velka/updater/updater_commands.h"
#include "velka/wipe_commands.h"
#include "web_context.h"

namespace velka {

namespace {

// A main-loop source that runs its heap-held job once and then frees it.
gboolean run_job_once(gpointer raw) {
  (*static_cast<std::function<void()>*>(raw))();
  // Returning G_SOURCE_REMOVE destroys the source, and GLib then calls free_job, which deletes the
  // function; a source removed before it ran frees its job the same way.
  return G_SOURCE_REMOVE;
}
void free_job(gpointer raw) { delete static_cast<std::function<void()>*>(raw); }

// The window is destroyed again after a signal has already ended the loop.
void quit_main_loop() {
  if (gtk_main_level() > 0) gtk_main_quit();
}

}  // namespace

void post_to_main(std::function<void()> fn) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_job_once, new std::function<void()>(std::move(fn)), free_job);
}

void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> fn) {
  // A negative delay becomes 0 and one above G_MAXUINT becomes G_MAXUINT; without the clamp, the
  // cast would turn -1 ms into a wait of about 49 days.
  const auto ms = std::clamp<std::chrono::milliseconds::rep>(delay.count(), 0, G_MAXUINT);
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(ms), run_job_once, new std::function<void()>(std::move(fn)),
                     free_job);
}

Application::Application(AppConfig config, std::vector<std::string> command_line, bool automation, bool listen,
                         capture::CaptureSource capture, bool accelerated_compositing)
    : config_(std::move(config)),
      command_line_(std::move(command_line)),
      automation_(automation),
      accelerated_compositing_(accelerated_compositing),
      executable_(running_executable_path()),
      events_([this](const std::string& event, std::uint64_t id, const Json& payload) {
        deliver_to_page(event, id, payload);
      }),
      commands_([this](std::function<void()> job) { pool_.submit(std::move(job)); }, post_to_main) {
  register_builtin_commands(commands_);
  capture::register_capture_commands(commands_, std::move(capture));
  register_auth_storage_commands(commands_);
  updater::register_updater_commands(commands_,
                                     {.work = [this](std::function<void()> job) { pool_.submit(std::move(job)); },
                                      .post = post_to_main,
                                      .after = post_to_main_after});

  if (listen) listen_for_later_launches();

  context_.reset(create_persistent_web_context(config_.app_id));
  register_page_scheme(context_.get(), config_.page_scheme,
                       content_security_policy({.page_scheme = config_.page_scheme,
                                                .backend_url = build::backend_api_url,
                                                .auth_url = build::supabase_url}));
  trust_devstack_certificate(context_.get());
  content_.reset(webkit_user_content_manager_new());
}

void Application::listen_for_later_launches() {
  try {
    listener_ = std::make_unique<SingleInstanceListener>(
        single_instance_socket_path(config_.app_id), [this](std::vector<std::string> args, std::string) {
          // The callback only queues a job, so window and events are touched on the main thread,
          // whichever thread the listener calls it on.
          post_to_main([this, args = std::move(args)] { on_second_launch(args); });
        });
  } catch (const std::exception& e) {
    log_line(std::string("[single-instance] not listening for later launches: ") + e.what());
  }
}

int Application::run() {
  window_ = std::make_unique<MainWindow>(config_, context_.get(), content_.get(), automation_, accelerated_compositing_,
                                         [](const std::string& url) {
                                           open_in_browser(url, [](const Result<>& opened) {
                                             if (!opened) log_line("[opener] " + opened.error());
                                           });
                                         });
  g_signal_connect(window_->window(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { quit_main_loop(); }), nullptr);
  // A desktop session ends its programs with SIGTERM, a terminal with SIGINT
  // or SIGHUP: leave as a closed window does, so that what the app set up
  // outside itself (the echo canceller in the sound server) goes with it.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // GLib runs the callback from the main loop, not in the signal handler itself, so it may call
    // GTK.
    g_unix_signal_add(
        signal,
        [](gpointer) -> gboolean {
          quit_main_loop();
          // Keeping the source keeps GLib's handler installed, so a second signal during teardown
          // does not kill the process by its default action.
          return G_SOURCE_CONTINUE;
        },
        nullptr);
  }
  shell_ = std::make_unique<GtkDesktopShell>(*window_, [this] { restart(); });
  register_shell_commands(commands_, events_, *shell_);
  wipe_window_ = std::make_unique<GtkWipeWindow>(*window_);
  register_wipe_commands(commands_, *wipe_window_, post_to_main);
  bridge_ = std::make_unique<BridgeChannel>(content_.get(), commands_, *window_, *this, config_.page_origin);
  if (automation_) enable_automation(context_.get(), config_, *window_);

  if (auto done = setup(); !done) {
    // The line's wording is fixed; tests and users match it.
    throw StartupFailure("Failed to setup app: error encountered during setup hook: " + done.error());
  }
  window_->show_page();
  // The program name at index 0 is skipped, so the list must never be empty; start() puts in a
  // name when it is.
  emit_deep_links({command_line_.begin() + 1, command_line_.end()});
  gtk_main();
  return exit_status_;
}

Result<> Application::setup() {
  events_.listen_native(protocol::event::deep_link, [this](const Json& payload) {
    if (is_url_list_payload(payload)) focus_main_window();
  });
  // The auth store starts here, keyed through the desktop's Secret Service;
  // its failure ends the start-up.
  LibsecretStore secrets(kStoreKeyLookupDeadline);
  if (auto started = init_auth_storage(state_, secrets); !started) return started;
  state_.manage(std::make_shared<SavedGeometry>());
  state_.manage(std::make_shared<updater::UpdaterService>(
      updater::make_build_updater(executable_), [this](const std::string& event, const Json& payload) {
        // Hops to the main loop, because emitting ends in a script call on the web view, which
        // belongs to the main thread.
        post_to_main([this, event, payload] { events_.emit(event, payload); });
      }));
  return {};
}

void Application::on_second_launch(const std::vector<std::string>& args) {
  focus_main_window();
  emit_deep_links(args);
}

void Application::emit_deep_links(const std::vector<std::string>& args) {
  auto urls = scheme_urls_in(args, config_.url_scheme);
  if (!urls.empty()) events_.emit(protocol::event::deep_link, urls);
}

void Application::focus_main_window() {
  if (window_) window_->bring_to_front();
}

void Application::deliver_to_page(const std::string& event, std::uint64_t id, const Json& payload) {
  // Until run() has created the window there is no page to tell, and the event is dropped here.
  if (!window_) return;
  const Json message = {{"event", event}, {"id", id}, {"payload", payload}};
  // The JSON text serves as the script's argument. The replace handler puts U+FFFD in place of
  // invalid UTF-8, where dump() would otherwise throw, and the && makes the call do nothing in a
  // page without __velkaShell.
  window_->run_script("window.__velkaShell && window.__velkaShell.deliver(" +
                      message.dump(-1, ' ', false, Json::error_handler_t::replace) + ");");
}

void Application::exit_app(int status) {
  exit_status_ = status;
  // Posted, not called, so that the running command can return first; run() reads exit_status_
  // after the loop, so the last status set before then wins.
  post_to_main(quit_main_loop);
}

void Application::restart() {
  // The file as it is now: an installed update has replaced the one we run.
  if (auto reason = unrunnable_reason(executable_)) throw CommandFailure("restart failed: " + *reason);
  const bool listening = listener_ != nullptr;
  listener_.reset();  // the new process becomes the listening instance
  std::vector<char*> argv;
  // argv points into command_line_'s own strings, which must stay unchanged until execv has copied
  // them; the new program gets the same arguments, such as --automation.
  for (auto& arg : command_line_) argv.push_back(arg.data());
  argv.push_back(nullptr);
  execv(executable_.c_str(), argv.data());
  // execv returns only on failure. errno is saved at once, as opening the listener again may
  // overwrite it.
  const int error = errno;
  // Still this process: it stays the instance later launches reach.
  if (listening) listen_for_later_launches();
  throw CommandFailure(std::string("restart failed: ") + std::strerror(error));
}

}  // namespace velka
