/*
 * Carries a page's command call to the registry and its outcome back. The relay script hears the
 * page's DOM event, posts the JSON text to the host and turns the answer into a reply event with
 * the same id. On the host, on_message passes the message to dispatch, which parses it, checks
 * which page is shown and invokes the command with a respond function. That function holds the
 * reply and its script context, so a command may answer after dispatch has returned.
 */
#include "bridge_channel.h"

#include <exception>
#include <memory>

#include "velka/glib_ptr.h"
#include "velka/host_protocol.h"

namespace velka {
namespace {

using ReplyHandle = std::shared_ptr<WebKitScriptMessageReply>;

// WebKit lends the reply for the length of the signal; this reference keeps it for a command that
// answers later, and the last copy of the handle drops it.
ReplyHandle hold(WebKitScriptMessageReply* reply) {
  return ReplyHandle(webkit_script_message_reply_ref(reply), ReleaseWith<webkit_script_message_reply_unref>{});
}

// The reply's context outlives a page reload only as a dead end; WebKit drops it.
void answer(const ReplyHandle& reply, JSCContext* context, const CommandOutcome& outcome) {
  if (!outcome.ok) {
    webkit_script_message_reply_return_error_message(reply.get(), outcome.error.c_str());
    return;
  }
  // Invalid UTF-8 in a command's value becomes U+FFFD here; by default dump() would throw instead
  // of giving text to answer with.
  const std::string json = outcome.value.dump(-1, ' ', false, Json::error_handler_t::replace);
  const GObjectPtr<JSCValue> value(jsc_value_new_from_json(context, json.c_str()));
  webkit_script_message_reply_return_value(reply.get(), value.get());
}

struct CommandMessage {
  std::string name;
  Json args;
};

// The relay posts the page's request as JSON text: {cmd, args}.
std::optional<CommandMessage> read_message(JSCValue* message) {
  if (!jsc_value_is_string(message)) return std::nullopt;
  const GCharPtr text(jsc_value_to_string(message));
  // With exceptions off, bad JSON yields a discarded value, which fails the object check just as
  // [1] does. {"cmd":"x"} passes and gets args {}, while {"cmd":""} is refused.
  const Json parsed = Json::parse(text ? text.get() : "", nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  const auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) return std::nullopt;
  const auto args = parsed.find("args");
  return CommandMessage{cmd->get<std::string>(), args != parsed.end() ? *args : Json::object()};
}

std::string current_exception_text() {
  try {
    // Rethrows the exception in flight, so this may be called only from a catch block; elsewhere
    // the bare throw would terminate the process.
    throw;
  } catch (const std::exception& e) {
    return std::string("command failed: ") + e.what();
  } catch (...) {
    return "command failed with an unknown error";
  }
}

}  // namespace

BridgeChannel::BridgeChannel(WebKitUserContentManager* content, const CommandRegistry& commands, MainWindow& window,
                             CommandHost& host, const std::string& page_origin)
    : content_(content), commands_(commands), window_(window), host_(host) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, kHandlerName, kWorldName);
  // The part after :: must match kHandlerName, or no message arrives.
  handler_id_ = g_signal_connect(content_, "script-message-with-reply-received::velka", G_CALLBACK(on_message), this);

  const std::string relay = bridge_relay_script(page_origin);
  const std::string allowed = page_origin + "/*";
  const char* const allow_list[] = {allowed.c_str(), nullptr};
  relay_.reset(webkit_user_script_new_for_world(relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorldName, allow_list,
                                                nullptr));
  webkit_user_content_manager_add_script(content_, relay_.get());
}

BridgeChannel::~BridgeChannel() {
  // content_ can outlive this object, and the handler holds a bare this.
  g_signal_handler_disconnect(content_, handler_id_);
  webkit_user_content_manager_remove_script(content_, relay_.get());
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_, kHandlerName, kWorldName);
}

gboolean BridgeChannel::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer self) {
  static_cast<BridgeChannel*>(self)->dispatch(message, reply);
  // TRUE tells WebKit that the message is handled, though the reply may still be to come.
  return TRUE;
}

void BridgeChannel::dispatch(JSCValue* message, WebKitScriptMessageReply* raw_reply) {
  const auto reply = hold(raw_reply);
  const auto context = share_gobject(jsc_value_get_context(message));
  auto respond = [reply, context](const CommandOutcome& outcome) { answer(reply, context.get(), outcome); };
  // Nothing the page sends may end the process: every failure becomes a rejection.
  try {
    const auto call = read_message(message);
    if (!call) return respond(CommandOutcome::failure("malformed command message"));
    // Only the packaged page may reach the host.
    if (!window_.shows_packaged_page()) {
      return respond(CommandOutcome::failure("command " + excerpt(call->name) +
                                             " refused: the calling page is not the packaged page"));
    }
    commands_.invoke(call->name, call->args, host_, respond);
  } catch (...) {
    respond(CommandOutcome::failure(current_exception_text()));
  }
}

std::string bridge_relay_script(const std::string& page_origin) {
  const std::string origin = Json(page_origin).dump();
  return R"JS((() => {
  if (location.origin !== )JS" +
         origin + R"JS() return;
  const host = window.webkit.messageHandlers.)JS" +
         std::string(BridgeChannel::kHandlerName) + R"JS(;
  const reply = (id, outcome) =>
    document.dispatchEvent(new CustomEvent()JS" +
         Json(protocol::event::relay_reply).dump() + R"JS(, { detail: JSON.stringify({ id, ...outcome }) }));
  document.addEventListener()JS" +
         Json(protocol::event::relay_call).dump() + R"JS(, (event) => {
    if (typeof event.detail !== "string") return;
    let id;
    try {
      id = JSON.parse(event.detail).id;
    } catch {
      return;
    }
    if (typeof id !== "number") return;
    event.preventDefault();  // tells the caller that the relay took the call
    host.postMessage(event.detail).then(
      (value) => reply(id, { ok: true, value: value === undefined ? null : value }),
      (error) => reply(id, { ok: false, error: error instanceof Error ? error.message : String(error) }));
  });
})();)JS";
}

}  // namespace velka
