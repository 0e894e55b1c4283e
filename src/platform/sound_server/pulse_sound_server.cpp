/*
 * Turns libpulse's callback API into blocking calls. A request method starts an operation whose
 * callback writes into a local variable, await iterates the loop until that operation ends, and
 * the method then returns or checks the local. The constructor waits in the same run_until for the
 * context to become ready, so requests start on an established connection. The loop only turns
 * inside these calls; between them nothing from the server is processed.
 */
#include "velka/sound_server/pulse_sound_server.h"

#include <pulse/pulseaudio.h>

#include <functional>

#include "velka/owned.h"

namespace velka {
namespace {

using Clock = std::chrono::steady_clock;

void disconnect_and_unref(pa_context* context) {
  pa_context_disconnect(context);
  pa_context_unref(context);
}

// libpulse's asynchronous API driven to completion one request at a time on
// a private main loop, so the caller sees plain blocking calls.
class PulseSoundServer final : public SoundServer {
 public:
  explicit PulseSoundServer(std::chrono::milliseconds deadline) : deadline_(deadline) {
    context_.reset(pa_context_new(pa_mainloop_get_api(loop_.get()), "velka-chat"));
    if (!context_ || pa_context_connect(context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      throw error("cannot connect to the sound server");
    }
    // pa_context_connect only starts the handshake. A failed or terminated context throws at once
    // instead of using up the deadline.
    run_until([this] {
      const auto state = pa_context_get_state(context_.get());
      if (!PA_CONTEXT_IS_GOOD(state)) throw error("cannot connect to the sound server");
      return state == PA_CONTEXT_READY;
    });
  }

  SoundDefaults defaults() override {
    SoundDefaults result;
    await(pa_context_get_server_info(
        context_.get(),
        [](pa_context*, const pa_server_info* info, void* raw) {
          auto* out = static_cast<SoundDefaults*>(raw);
          // A null name leaves the field empty. The strings are copied because libpulse's own are
          // valid only during the callback.
          if (info->default_sink_name) out->sink = info->default_sink_name;
          if (info->default_source_name) out->source = info->default_source_name;
        },
        &result));
    return result;
  }

  std::vector<SoundDevice> sinks() override { return devices<pa_sink_info>(pa_context_get_sink_info_list); }

  std::vector<SoundDevice> sources() override { return devices<pa_source_info>(pa_context_get_source_info_list); }

  std::uint32_t load_module(const std::string& name, const std::string& arguments) override {
    // Stays invalid unless the callback delivers a real index, so the check after the wait catches
    // a refusal.
    std::uint32_t index = PA_INVALID_INDEX;
    await(pa_context_load_module(
        context_.get(), name.c_str(), arguments.c_str(),
        [](pa_context*, std::uint32_t loaded, void* raw) { *static_cast<std::uint32_t*>(raw) = loaded; }, &index));
    if (index == PA_INVALID_INDEX) throw error("the sound server refused " + name);
    return index;
  }

  void unload_module(std::uint32_t index) override {
    bool done = false;
    await(pa_context_unload_module(
        context_.get(), index, [](pa_context*, int success, void* raw) { *static_cast<bool*>(raw) = success != 0; },
        &done));
    if (!done) throw error("the sound server did not unload module " + std::to_string(index));
  }

 private:
  // Sinks and sources are listed alike: name and owning module of each.
  template <typename Info>
  using InfoList = pa_operation* (*)(pa_context*, void (*)(pa_context*, const Info*, int, void*), void*);

  template <typename Info>
  std::vector<SoundDevice> devices(InfoList<Info> list) {
    std::vector<SoundDevice> result;
    await(list(
        context_.get(),
        [](pa_context*, const Info* info, int eol, void* raw) {
          // libpulse calls this once per device with eol 0, then once more with a nonzero eol and
          // no device to read.
          if (eol == 0) static_cast<std::vector<SoundDevice>*>(raw)->push_back({info->name, info->owner_module});
        },
        &result));
    return result;
  }

  SoundServerError error(const std::string& what) const {
    const int code = context_ ? pa_context_errno(context_.get()) : PA_ERR_INTERNAL;
    return SoundServerError(what + " (" + pa_strerror(code) + ")");
  }

  // Iterates the loop until `done` says so; throws at the deadline.
  void run_until(const std::function<bool()>& done) {
    // Counted anew for each wait, so a slow call leaves the next one its full time.
    const auto until = Clock::now() + deadline_;
    while (!done()) {
      if (Clock::now() >= until) throw SoundServerError("the sound server did not answer in time");
      // The timeout is in microseconds: poll sleeps at most 10 ms, so a silent server cannot keep
      // the loop from checking the deadline.
      if (pa_mainloop_prepare(loop_.get(), 10'000) < 0 || pa_mainloop_poll(loop_.get()) < 0 ||
          pa_mainloop_dispatch(loop_.get()) < 0) {
        throw error("sound server connection failed");
      }
    }
  }

  void await(pa_operation* raw) {
    if (!raw) throw error("sound server request failed");
    const Owned<pa_operation, pa_operation_unref> operation(raw);
    run_until([&] {
      // Checked first because losing the connection cancels the operation, which would otherwise
      // look finished to the next line.
      if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_.get()))) throw error("sound server connection lost");
      return pa_operation_get_state(operation.get()) != PA_OPERATION_RUNNING;
    });
  }

  std::chrono::milliseconds deadline_;
  // Declared before context_ so that it is destroyed after it: the context uses this loop's API
  // until it is disconnected and released.
  Owned<pa_mainloop, pa_mainloop_free> loop_{pa_mainloop_new()};
  Owned<pa_context, disconnect_and_unref> context_;
};

}  // namespace

std::unique_ptr<SoundServer> connect_pulse_sound_server(std::chrono::milliseconds deadline) {
  return std::make_unique<PulseSoundServer>(deadline);
}

}  // namespace velka
