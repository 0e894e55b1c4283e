/*
 * Exposes the auth store to callers as three registered commands: get, set and remove. The
 * registry checks the declared arguments and the presence of the store before a handler runs, and
 * the handlers rely on that when they fetch both without checks. Errors thrown by the store leave
 * the handler and reach the caller as a failed reply.
 */
#include "velka/auth_storage/auth_storage_commands.h"

#include "velka/auth_storage/auth_storage.h"
#include "velka/host_protocol.h"

namespace velka {
namespace {

// Dereferences without a check, so a command using it must list the store in its shell_values.
AuthStorage& storage_of(Invocation& call) { return *call.host.state().get<AuthStorage>(); }
std::string text_arg(Invocation& call, const char* name) { return call.args.at(name).get<std::string>(); }

}  // namespace

void register_auth_storage_commands(CommandRegistry& registry) {
  const auto storage = state_value<AuthStorage>("AuthStorage");
  registry.add(CommandDef{
      .name = protocol::command::auth_storage_get.name,
      .shell_values = {storage},
      .args = protocol::command::auth_storage_get.args,
      .run = SyncHandler([](Invocation& call) -> Json {
        auto value = storage_of(call).get(text_arg(call, "key"));
        // Null means there is no readable entry; a stored empty text is returned as an empty
        // string.
        return value ? Json(std::move(*value)) : Json(nullptr);
      }),
  });
  registry.add(CommandDef{
      .name = protocol::command::auth_storage_set.name,
      .shell_values = {storage},
      .args = protocol::command::auth_storage_set.args,
      .run = SyncHandler([](Invocation& call) -> Json {
        storage_of(call).set(text_arg(call, "key"), text_arg(call, "value"));
        return nullptr;
      }),
  });
  registry.add(CommandDef{
      .name = protocol::command::auth_storage_remove.name,
      .shell_values = {storage},
      .args = protocol::command::auth_storage_remove.args,
      .run = SyncHandler([](Invocation& call) -> Json {
        storage_of(call).remove(text_arg(call, "key"));
        return nullptr;
      }),
  });
}

}  // namespace velka
