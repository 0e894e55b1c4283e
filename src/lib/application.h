#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_config.h"
#include "bridge_channel.h"
#include "gtk_wipe_window.h"
#include "main_window.h"
#include "shell_facilities.h"
#include "velka/app_state.h"
#include "velka/capture/capture_frames.h"
#include "velka/command_registry.h"
#include "velka/event_hub.h"
#include "velka/glib_ptr.h"
#include "velka/result.h"
#include "velka/single_instance.h"
#include "velka/worker_pool.h"

namespace velka {

// The running application: window, bridge, state and integrations. Lives on
// the main thread for the whole event loop.
class Application : public CommandHost {
 public:
  // `listen`: become the instance that later launches hand over to.
  // `capture`: the screen capture back end the app chose for this session.
  // `accelerated_compositing`: whether the web view composites with GL.
  Application(AppConfig config, std::vector<std::string> command_line, bool automation, bool listen,
              capture::CaptureSource capture, bool accelerated_compositing);

  // Creates the window, runs the setup step, loops until the app ends.
  int run();

  // Called on the main thread for each later launch handed over to us.
  void on_second_launch(const std::vector<std::string>& args);

  // CommandHost
  AppState& state() override { return state_; }
  bool has_calling_window() const override { return window_ && window_->exists(); }
  void exit_app(int status) override;

 private:
  Result<> setup();
  void focus_main_window();
  void emit_deep_links(const std::vector<std::string>& args);
  void deliver_to_page(const std::string& event, std::uint64_t id, const Json& payload);
  void listen_for_later_launches();
  // Runs the executable file anew in this process; returns only by throwing
  // CommandFailure with the reason, the app running on.
  void restart();

  AppConfig config_;
  std::vector<std::string> command_line_;
  bool automation_;
  bool accelerated_compositing_;
  std::filesystem::path executable_;  // the file we were started from
  int exit_status_ = 0;

  WorkerPool pool_{4};
  AppState state_;
  EventHub events_;
  CommandRegistry commands_;
  // Before the window, so the window goes first.
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> content_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<GtkDesktopShell> shell_;
  std::unique_ptr<GtkWipeWindow> wipe_window_;
  std::unique_ptr<BridgeChannel> bridge_;
  // Last, so it stops before anything its callback reaches goes away.
  std::unique_ptr<SingleInstanceListener> listener_;
};

// Runs fn on the main loop; safe from any thread.
void post_to_main(std::function<void()> fn);

// Runs fn on the main loop once `delay` has passed; safe from any thread.
void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> fn);

}  // namespace velka
