#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "velka/command_registry.h"
#include "velka/updater/updater.h"

namespace velka::updater {

// Emits a named event to the page; callable from any thread.
using EventEmitter = std::function<void(const std::string& event, const nlohmann::json& payload)>;

// The updater as application state, with the way its download events reach the page.
struct UpdaterService {
  std::shared_ptr<Updater> updater;
  EventEmitter emit;
};

// Download events go to the event the page names, which must start with this.
inline constexpr std::string_view kDownloadChannelPrefix = "updater://";

// Runs `fn` on the main thread once `delay` has passed.
using MainTimer = std::function<void(std::chrono::milliseconds delay, std::function<void()> fn)>;

// Where an installation runs: its work on a worker, its answer and its
// time-out on the main thread.
struct InstallScheduling {
  WorkerSubmit work;
  MainPost post;
  MainTimer after;
};

// The updater for this build: the configured endpoint and public key, the
// build's version, platform entry "linux-x86_64", replacing `executable`.
std::shared_ptr<Updater> make_build_updater(const std::filesystem::path& executable);

// shell:updater.check {timeoutMs} -> update description or null (worker);
// shell:updater.download_and_install {rid, channel, timeoutMs} -> null
// (through `scheduling`; events to `channel`), rejected once `timeoutMs`
// has passed, whichever step the installation is at, which then leaves the
// executable as it is; shell:updater.close {rid} -> null.
void register_updater_commands(CommandRegistry& registry, InstallScheduling scheduling);

}  // namespace velka::updater
