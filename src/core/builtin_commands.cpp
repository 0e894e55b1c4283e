/*
 * Registers the command that ends the application: its synchronous handler asks the host to exit
 * with status 0 and answers null.
 */
#include "velka/builtin_commands.h"

#include "velka/host_protocol.h"

namespace velka {

void register_builtin_commands(CommandRegistry& registry) {
  registry.add(CommandDef{
      .name = protocol::command::quit_app.name,
      .shell_values = {},
      .args = protocol::command::quit_app.args,
      .run = SyncHandler([](Invocation& call) -> Json {
        call.host.exit_app(0);
        return nullptr;
      }),
  });
}

}  // namespace velka
