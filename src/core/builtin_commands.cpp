#include "velka/builtin_commands.h"

namespace velka {

void register_builtin_commands(CommandRegistry& registry) {
  registry.add(CommandDef{
      .name = "quit_app",
      .shell_values = {},
      .args = {},
      .run = SyncHandler([](Invocation& call) -> Json {
        call.host.exit_app(0);
        return nullptr;
      }),
  });
}

}  // namespace velka
