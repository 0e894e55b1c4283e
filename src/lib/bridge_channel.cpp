#include "bridge_channel.h"

#include <memory>

namespace velka {
namespace {

using ReplyHandle = std::shared_ptr<WebKitScriptMessageReply>;

ReplyHandle hold(WebKitScriptMessageReply* reply) {
  return ReplyHandle(webkit_script_message_reply_ref(reply), &webkit_script_message_reply_unref);
}

// The reply's context outlives a page reload only as a dead end; WebKit drops it.
void answer(const ReplyHandle& reply, JSCContext* context, const CommandOutcome& outcome) {
  if (!outcome.ok) {
    webkit_script_message_reply_return_error_message(reply.get(), outcome.error.c_str());
    return;
  }
  const std::string json = outcome.value.dump();
  JSCValue* value = jsc_value_new_from_json(context, json.c_str());
  webkit_script_message_reply_return_value(reply.get(), value);
  g_object_unref(value);
}

}  // namespace

BridgeChannel::BridgeChannel(WebKitUserContentManager* content, const CommandRegistry& commands, ShellFacilities& shell,
                             MainWindow& window, CommandHost& host)
    : content_(content), commands_(commands), shell_(shell), window_(window), host_(host) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, kHandlerName, nullptr);
  handler_id_ = g_signal_connect(content_, "script-message-with-reply-received::velka", G_CALLBACK(on_message), this);
}

BridgeChannel::~BridgeChannel() {
  g_signal_handler_disconnect(content_, handler_id_);
  webkit_user_content_manager_unregister_script_message_handler(content_, kHandlerName);
}

gboolean BridgeChannel::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer self) {
  static_cast<BridgeChannel*>(self)->dispatch(message, reply);
  return TRUE;
}

void BridgeChannel::dispatch(JSCValue* message, WebKitScriptMessageReply* raw_reply) {
  auto reply = hold(raw_reply);
  GObject* context_object = G_OBJECT(g_object_ref(jsc_value_get_context(message)));
  auto context = std::shared_ptr<JSCContext>(JSC_CONTEXT(context_object), [](JSCContext* c) { g_object_unref(c); });

  Json parsed = nullptr;
  if (char* text = jsc_value_to_json(message, 0)) {
    parsed = Json::parse(text, nullptr, false);
    g_free(text);
  }
  std::string name;
  if (parsed.is_object() && parsed.contains("cmd") && parsed["cmd"].is_string()) {
    name = parsed["cmd"].get<std::string>();
  }
  const Json args = parsed.is_object() && parsed.contains("args") ? parsed["args"] : Json::object();
  auto respond = [reply, context](CommandOutcome outcome) { answer(reply, context.get(), outcome); };

  if (name.empty()) {
    respond(CommandOutcome::failure("malformed command message"));
    return;
  }
  // Only the packaged page may reach the host.
  if (!window_.shows_packaged_page()) {
    respond(CommandOutcome::failure("command " + name + " refused: the calling page is not the packaged page"));
    return;
  }
  if (is_shell_facility_name(name) && !commands_.contains(name)) {
    shell_.handle(name, args, respond);
  } else {
    commands_.invoke(name, args, host_, respond);
  }
}

}  // namespace velka
