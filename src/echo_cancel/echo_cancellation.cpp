#include "velka/echo_cancel/echo_cancellation.h"

#include <set>

#include "velka/host_protocol.h"

namespace velka {
namespace {

constexpr const char* kModule = "module-echo-cancel";

// Module arguments are parsed by the server; a double-quoted value may hold
// spaces. Quotes and backslashes are refused rather than escaped: the two
// servers' parsers do not agree on escapes.
std::string quoted(const std::string& value) {
  if (value.find_first_of("\"'\\") != std::string::npos) {
    throw SoundServerError("device name not usable in module arguments: " + value);
  }
  return "\"" + value + "\"";
}

// Modules that own a sink or source named as ours: left by an earlier run.
std::set<std::uint32_t> stale_modules(SoundServer& server, const EchoCancelDevices& ours) {
  std::set<std::uint32_t> found;
  for (const auto& sink : server.sinks()) {
    if (sink.name == ours.sink) found.insert(sink.owner_module);
  }
  for (const auto& source : server.sources()) {
    if (source.name == ours.source) found.insert(source.owner_module);
  }
  return found;
}

}  // namespace

EchoCancelDevices echo_cancel_devices(const std::string& app_id) {
  return {app_id + ".echo-cancel.sink", app_id + ".echo-cancel.source"};
}

std::string echo_cancel_module_arguments(const EchoCancelDevices& ours, const SoundDefaults& masters) {
  return "sink_name=" + quoted(ours.sink) + " source_name=" + quoted(ours.source) +
         " sink_master=" + quoted(masters.sink) + " source_master=" + quoted(masters.source) +
         " source_properties='device.description=\"" + protocol::kEchoCancelledMicrophone + "\"'" +
         // Analog gain control would turn the user's microphone volume. Noise
         // suppression, while both talk, muffles the user's words past what
         // the voice detector takes for speech, and the user could not
         // interrupt a reply as loud as they are.
         " aec_method=webrtc aec_args=\"analog_gain_control=0 noise_suppression=0\"";
}

EchoCancellation::EchoCancellation(std::unique_ptr<SoundServer> server, const std::string& app_id)
    : server_(std::move(server)), devices_(echo_cancel_devices(app_id)) {
  for (auto index : stale_modules(*server_, devices_)) server_->unload_module(index);
  // Read after the clean-up: a stale sink may have been the default until now.
  const auto masters = server_->defaults();
  if (masters.sink.empty() || masters.source.empty()) {
    throw SoundServerError("no default sink or source");
  }
  module_ = server_->load_module(kModule, echo_cancel_module_arguments(devices_, masters));
}

EchoCancellation::~EchoCancellation() {
  try {
    server_->unload_module(module_);
  } catch (const SoundServerError&) {
    // The server went away and took the module with it.
  }
}

std::unique_ptr<EchoCancellation> start_echo_cancellation(const ConnectSoundServer& connect, const std::string& app_id,
                                                          const SetEnvironment& set_env, const LogLine& log) {
  try {
    auto cancellation = std::make_unique<EchoCancellation>(connect(), app_id);
    set_env("PULSE_SINK", cancellation->devices().sink);
    set_env("PULSE_SOURCE", cancellation->devices().source);
    return cancellation;
  } catch (const SoundServerError& error) {
    log(std::string("[echo-cancel] echo cancellation is off, using the plain microphone: ") + error.what());
    return nullptr;
  }
}

}  // namespace velka
