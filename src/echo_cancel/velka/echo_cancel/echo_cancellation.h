#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "velka/sound_server/sound_server.h"

namespace velka {

// The sink and source of the app's echo canceller, named after the app id.
struct EchoCancelDevices {
  std::string sink;
  std::string source;
};

EchoCancelDevices echo_cancel_devices(const std::string& app_id);

// The module arguments: our devices between the given masters, WebRTC's
// canceller, the masters' volumes left to the user. Throws SoundServerError
// when a master's name cannot be quoted (it holds a quote or a backslash).
std::string echo_cancel_module_arguments(const EchoCancelDevices& ours, const SoundDefaults& masters);

// The app's echo canceller, loaded for as long as this object lives: the
// app's playback goes to its sink, the app's microphone reads its source,
// and what the sink plays is taken out of what the source hears. The user's
// default devices stay as they are.
class EchoCancellation {
 public:
  // Removes a canceller an earlier run of the app left behind (one that
  // crashed), then loads a fresh one between the server's current default
  // sink and source. Throws SoundServerError when the server has no default
  // devices or refuses the module.
  EchoCancellation(std::unique_ptr<SoundServer> server, const std::string& app_id);
  ~EchoCancellation();  // unloads the module; a server gone by then is ignored
  EchoCancellation(const EchoCancellation&) = delete;
  EchoCancellation& operator=(const EchoCancellation&) = delete;

  const EchoCancelDevices& devices() const { return devices_; }

 private:
  std::unique_ptr<SoundServer> server_;
  EchoCancelDevices devices_;
  std::uint32_t module_;
};

using ConnectSoundServer = std::function<std::unique_ptr<SoundServer>()>;
using SetEnvironment = std::function<void(const std::string& name, const std::string& value)>;
using LogLine = std::function<void(const std::string& line)>;

// Start-up: connects, starts the canceller and points the processes started
// from now on at it (PULSE_SINK, PULSE_SOURCE). Without a sound server or
// without the module it logs one line saying echo cancellation is off and
// returns nullptr: the app then uses the plain default microphone.
std::unique_ptr<EchoCancellation> start_echo_cancellation(const ConnectSoundServer& connect, const std::string& app_id,
                                                          const SetEnvironment& set_env, const LogLine& log);

}  // namespace velka
