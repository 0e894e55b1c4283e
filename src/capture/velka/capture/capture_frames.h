#pragma once

#include <functional>
#include <vector>

#include "velka/capture/captured_frame.h"
#include "velka/command_registry.h"

namespace velka::capture {

// One capture through whichever back end the app chose, run on a worker of
// the blocking pool. `may_ask`: whether it may ask the user to share the
// screen again after they declined or stopped sharing. Throws with the text
// to show when it fails.
using CaptureSource = std::function<std::vector<CapturedFrame>(bool may_ask)>;

// The optional `mayAsk` argument of `capture_frames`: true when left out.
// Throws CommandFailure when it is not a boolean.
bool may_ask(const Json& args);

// Registers `capture_frames`, which replies with the frames of `source` as
// a JSON array.
void register_capture_commands(CommandRegistry& registry, CaptureSource source);

}  // namespace velka::capture
