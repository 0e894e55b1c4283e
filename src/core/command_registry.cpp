/*
 * Keeps a table of named commands and runs one per call. A call is looked up by name, checked
 * against the command's declared needs and arguments, and then run by handler kind: sync inline,
 * async with a reply callback, blocking through the worker queue with its answer posted back.
 * Exceptions thrown by handlers become failure outcomes carrying the exception text.
 */
#include "velka/command_registry.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

namespace velka {
namespace {

const char* type_name(ArgType type) {
  switch (type) {
    case ArgType::String:
      return "a string";
    case ArgType::Boolean:
      return "a boolean";
    case ArgType::UnsignedInteger:
      return "a non-negative integer";
    case ArgType::Array:
      return "an array";
  }
  return "a value";
}

bool has_type(const Json& value, ArgType type) {
  switch (type) {
    case ArgType::String:
      return value.is_string();
    case ArgType::Boolean:
      return value.is_boolean();
    case ArgType::UnsignedInteger:
      // A JSON number built from a signed C++ int counts as signed even when it is 5, so the sign
      // is tested as well. -1 and 2.0 are both rejected.
      return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
    case ArgType::Array:
      return value.is_array();
  }
  return false;
}

// Call this only inside a catch block: a bare throw with no active exception terminates the
// process.
std::string text_of_current_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "command failed with an unknown error";
  }
}

}  // namespace

std::string excerpt(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // The limit counts bytes, and text[end] is in range because the text is longer than the limit.
  // With limit 3 and "ab" followed by a three-byte character, text[3] is a continuation byte, so
  // end drops to 2 and the character is left out whole.
  std::size_t end = limit;
  // Step back over UTF-8 continuation bytes so no character is split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "…";
}

std::string unknown_command_text(std::string_view name) { return "command " + excerpt(name) + " not found"; }

CommandRegistry::CommandRegistry(WorkerSubmit submit, MainPost post)
    : submit_(std::move(submit)), post_(std::move(post)) {}

void CommandRegistry::add(CommandDef def) {
  // Copied first because def itself is moved in the next call. Adding a name again replaces the
  // earlier command.
  auto name = def.name;
  commands_.insert_or_assign(std::move(name), std::move(def));
}

bool CommandRegistry::contains(const std::string& name) const { return commands_.contains(name); }

// Returns the first problem found, or nullopt if the call may run. Argument keys that the table
// does not list are ignored.
std::optional<std::string> CommandRegistry::check(const CommandDef& def, const Json& args, CommandHost& host) const {
  for (const auto& value : def.shell_values) {
    const bool present =
        value.kind == ShellValue::Kind::CallingWindow ? host.has_calling_window() : host.state().has(*value.state_type);
    if (!present) {
      return "command " + def.name + ": `" + value.name + "` is not available";
    }
  }
  // Null stands for "no arguments" and passes only when the command declares none.
  if (!args.is_object() && !(args.is_null() && def.args.empty())) {
    return "command " + def.name + ": arguments must be a JSON object";
  }
  for (const auto& arg : def.args) {
    auto it = args.find(arg.key);
    if (it == args.end() || it->is_null()) {
      return "command " + def.name + ": missing required argument `" + arg.key + "`";
    }
    if (!has_type(*it, arg.type)) {
      return "command " + def.name + ": argument `" + arg.key + "` must be " + type_name(arg.type);
    }
  }
  return std::nullopt;
}

void CommandRegistry::invoke(const std::string& name, const Json& args, CommandHost& host, ReplyFn reply) const {
  auto it = commands_.find(name);
  if (it == commands_.end()) {
    reply(CommandOutcome::failure(unknown_command_text(name)));
    return;
  }
  const CommandDef& def = it->second;
  if (auto error = check(def, args, host)) {
    reply(CommandOutcome::failure(*error));
    return;
  }

  if (const auto* sync = std::get_if<SyncHandler>(&def.run)) {
    Invocation invocation{args, host};
    CommandOutcome outcome = CommandOutcome::failure("");
    try {
      outcome = CommandOutcome::success((*sync)(invocation));
    } catch (...) {
      outcome = CommandOutcome::failure(text_of_current_exception());
    }
    // Replying outside the try block keeps an exception thrown by the reply itself from causing a
    // second answer.
    reply(std::move(outcome));
    return;
  }

  if (const auto* async = std::get_if<AsyncHandler>(&def.run)) {
    // The first answer wins; a throw after answering is dropped.
    auto answered = std::make_shared<bool>(false);
    // Handlers may copy this callback and keep it after invoke returns, so the flag is shared by
    // all copies.
    ReplyFn once = [answered, reply = std::move(reply)](CommandOutcome outcome) {
      if (std::exchange(*answered, true)) return;
      reply(std::move(outcome));
    };
    Invocation invocation{args, host};
    try {
      (*async)(invocation, once);
    } catch (...) {
      once(CommandOutcome::failure(text_of_current_exception()));
    }
    return;
  }

  const auto& blocking = std::get<BlockingHandler>(def.run);
  auto shared_reply = std::make_shared<ReplyFn>(std::move(reply));
  // The job can run after invoke has returned, so it copies the handler and the arguments but
  // holds only a pointer to the state. The AppState must therefore outlive every queued job.
  AppState* state = &host.state();
  submit_([blocking, args, state, shared_reply, post = post_] {
    CommandOutcome outcome = CommandOutcome::failure("");
    try {
      outcome = CommandOutcome::success(blocking(args, *state));
    } catch (...) {
      outcome = CommandOutcome::failure(text_of_current_exception());
    }
    // Only the outcome crosses back; the reply callback runs wherever post runs its jobs.
    post([shared_reply, outcome = std::move(outcome)]() mutable { (*shared_reply)(std::move(outcome)); });
  });
}

}  // namespace velka
