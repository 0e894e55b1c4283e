#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include "velka/app_state.h"

namespace velka {

using Json = nlohmann::json;

// Thrown by a command to reject its call with a plain error text.
class CommandFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ArgType { String, Boolean, UnsignedInteger, Array };

struct ArgSpec {
  std::string key;
  ArgType type;
};

// A value the shell hands to a command from the invocation context, never
// from the page: a piece of application state or the calling window.
struct ShellValue {
  enum class Kind { State, CallingWindow };
  Kind kind;
  std::string name;
  std::optional<std::type_index> state_type;
};

template <class T>
ShellValue state_value(std::string name) {
  return ShellValue{ShellValue::Kind::State, std::move(name), std::type_index(typeid(T))};
}
inline ShellValue calling_window_value() { return ShellValue{ShellValue::Kind::CallingWindow, "window", std::nullopt}; }

// What a command gets besides its checked arguments.
class CommandHost {
 public:
  virtual ~CommandHost() = default;
  virtual AppState& state() = 0;
  virtual bool has_calling_window() const = 0;
  virtual void exit_app(int status) = 0;
};

struct CommandOutcome {
  bool ok;
  Json value;         // result when ok
  std::string error;  // rejection text otherwise

  static CommandOutcome success(Json v) { return {true, std::move(v), {}}; }
  static CommandOutcome failure(std::string e) { return {false, nullptr, std::move(e)}; }
};

using ReplyFn = std::function<void(CommandOutcome)>;

struct Invocation {
  const Json& args;
  CommandHost& host;
};

// Runs on the main thread; returns the JSON result or throws.
using SyncHandler = std::function<Json(Invocation&)>;
// Runs on the main thread and answers later, exactly once, through the reply.
// Throwing before it has answered rejects the call with the exception's text.
using AsyncHandler = std::function<void(Invocation&, ReplyFn)>;
// Runs on a worker of the blocking pool; returns the JSON result or throws.
using BlockingHandler = std::function<Json(const Json& args, AppState& state)>;

struct CommandDef {
  std::string name;
  std::vector<ShellValue> shell_values;
  std::vector<ArgSpec> args;
  std::variant<SyncHandler, AsyncHandler, BlockingHandler> run;
};

// Schedules work on a worker thread.
using WorkerSubmit = std::function<void(std::function<void()>)>;
// Schedules work on the main thread.
using MainPost = std::function<void(std::function<void()>)>;

class CommandRegistry {
 public:
  CommandRegistry(WorkerSubmit submit, MainPost post);

  void add(CommandDef def);
  bool contains(const std::string& name) const;

  // Checks and runs one call and replies exactly once; nothing a handler
  // throws escapes. Synchronous commands reply before this returns; async
  // and blocking ones reply later, on the main thread.
  void invoke(const std::string& name, const Json& args, CommandHost& host, ReplyFn reply) const;

  // First failing check of a call, in the order the shell checks them.
  std::optional<std::string> check(const CommandDef& def, const Json& args, CommandHost& host) const;

 private:
  std::map<std::string, CommandDef> commands_;
  WorkerSubmit submit_;
  MainPost post_;
};

std::string unknown_command_text(std::string_view name);

// What an error text may quote of page input: at most `limit` bytes, cut at
// a character boundary and marked with "…" when cut.
std::string excerpt(std::string_view text, std::size_t limit = 200);

}  // namespace velka
