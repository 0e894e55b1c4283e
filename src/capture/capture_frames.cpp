#include "velka/capture/capture_frames.h"

#include <utility>

#include "velka/host_protocol.h"

namespace velka::capture {

bool may_ask(const Json& args) {
  if (!args.is_object()) return true;
  const auto it = args.find("mayAsk");
  if (it == args.end() || it->is_null()) return true;
  if (!it->is_boolean()) throw CommandFailure("command capture_frames: `mayAsk` must be a boolean");
  return it->get<bool>();
}

void register_capture_commands(CommandRegistry& registry, CaptureSource source) {
  // Jobs hold the handler, so what the source owns lives as long as the last capture.
  auto run = [source = std::move(source)](const Json& args, AppState&) {
    Json reply = Json::array();
    for (CapturedFrame& frame : source(may_ask(args))) reply.push_back(std::move(frame));
    return reply;
  };
  registry.add(CommandDef{.name = protocol::command::capture_frames.name,
                          .shell_values = {},
                          .args = protocol::command::capture_frames.args,
                          .run = BlockingHandler(run)});
}

}  // namespace velka::capture
