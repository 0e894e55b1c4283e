/*
 * Keeps a sound server's modules and devices in plain containers, so a test can set them up,
 * inspect them and make calls fail. Each server call first goes through note, which throws if the
 * server is gone and otherwise logs the call; only then is the shared state read or changed.
 * Loading and unloading tie devices to modules through owner_module, while defaults stay as the
 * test set them.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "velka/sound_server/sound_server.h"

namespace velka::testing {

// A sound server in memory. A loaded module makes the sink and source its
// arguments name (sink_name, source_name); unloading removes them. Shared
// with the test through a shared_ptr so it outlives the code under test.
struct FakeSoundServerState {
  struct Module {
    std::string name;
    std::string arguments;
  };
  // Ordered by index, so modules_named returns modules loaded through the server in load order.
  std::map<std::uint32_t, Module> modules;
  std::vector<SoundDevice> sinks;
  std::vector<SoundDevice> sources;
  SoundDefaults defaults{"speakers", "microphone"};
  std::uint32_t next_index = 20;
  bool refuses_loads = false;
  bool gone = false;  // every call fails, as when the server has quit
  std::vector<std::string> calls;

  std::vector<std::string> modules_named(const std::string& name) const {
    std::vector<std::string> found;
    for (const auto& [index, module] : modules) {
      if (module.name == name) found.push_back(module.arguments);
    }
    return found;
  }
};

class FakeSoundServer final : public SoundServer {
 public:
  explicit FakeSoundServer(std::shared_ptr<FakeSoundServerState> state) : state_(std::move(state)) {}

  SoundDefaults defaults() override {
    note("defaults");
    return state_->defaults;
  }
  std::vector<SoundDevice> sinks() override {
    note("sinks");
    return state_->sinks;
  }
  std::vector<SoundDevice> sources() override {
    note("sources");
    return state_->sources;
  }

  std::uint32_t load_module(const std::string& name, const std::string& arguments) override {
    note("load " + name);
    // The attempt is already in calls, but no index is used up and no module is stored.
    if (state_->refuses_loads) throw SoundServerError("Module initialization failed");
    const auto index = state_->next_index++;
    state_->modules[index] = {name, arguments};
    if (auto sink = argument(arguments, "sink_name")) state_->sinks.push_back({*sink, index});
    if (auto source = argument(arguments, "source_name")) state_->sources.push_back({*source, index});
    return index;
  }

  void unload_module(std::uint32_t index) override {
    note("unload " + std::to_string(index));
    // An unknown index, or one unloaded before, throws without touching the devices.
    if (!state_->modules.erase(index)) throw SoundServerError("No such entity");
    std::erase_if(state_->sinks, [&](const SoundDevice& d) { return d.owner_module == index; });
    std::erase_if(state_->sources, [&](const SoundDevice& d) { return d.owner_module == index; });
  }

 private:
  void note(const std::string& call) {
    if (state_->gone) throw SoundServerError("Connection terminated");
    state_->calls.push_back(call);
  }

  // The value of key="value" in a module's arguments.
  static std::optional<std::string> argument(const std::string& arguments, const std::string& key) {
    const auto start = arguments.find(key + "=\"");
    if (start == std::string::npos) return std::nullopt;
    // Skips the key, the equals sign and the opening quote: in sink_name="echo" the value starts
    // at 9 + 2 = 11 and stops before the quote at 15, giving 4 characters. Without a closing quote
    // the rest of the string is taken.
    const auto from = start + key.size() + 2;
    return arguments.substr(from, arguments.find('"', from) - from);
  }

  std::shared_ptr<FakeSoundServerState> state_;
};

}  // namespace velka::testing
