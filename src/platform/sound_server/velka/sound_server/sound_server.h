#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace velka {

// The sound server did not answer, or refused a request.
class SoundServerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A sink or source and the module that made it.
struct SoundDevice {
  std::string name;
  std::uint32_t owner_module;
};

struct SoundDefaults {
  std::string sink;  // empty when the server has none
  std::string source;
};

// The parts of a PulseAudio-protocol sound server (PulseAudio, PipeWire's
// Pulse service) that the app's echo cancellation needs. Every call throws
// SoundServerError when the server fails to answer.
class SoundServer {
 public:
  virtual ~SoundServer() = default;

  virtual SoundDefaults defaults() = 0;
  virtual std::vector<SoundDevice> sinks() = 0;
  virtual std::vector<SoundDevice> sources() = 0;

  // Returns the new module's index; throws SoundServerError when refused.
  virtual std::uint32_t load_module(const std::string& name, const std::string& arguments) = 0;
  virtual void unload_module(std::uint32_t index) = 0;
};

}  // namespace velka
