#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "main_window.h"
#include "velka/command_registry.h"
#include "velka/glib_ptr.h"

namespace velka {

// Page-to-host calls. The message handler exists only in a script world of
// its own, where a relay script runs in the top frame of the packaged page
// and nowhere else; frames and the page's own scripts cannot post to it. The
// page asks the relay by DOM events (see page/bridge/transport.ts):
//   "velka:call"  detail: JSON text {id, cmd, args}
//   "velka:reply" detail: JSON text {id, ok, value} or {id, ok: false, error}
// and each call settles once, with the result or the rejection text.
class BridgeChannel {
 public:
  static constexpr const char* kHandlerName = "velka";
  static constexpr const char* kWorldName = "velka-bridge";

  BridgeChannel(WebKitUserContentManager* content, const CommandRegistry& commands, MainWindow& window,
                CommandHost& host, const std::string& page_origin);
  ~BridgeChannel();
  BridgeChannel(const BridgeChannel&) = delete;
  BridgeChannel& operator=(const BridgeChannel&) = delete;

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  void dispatch(JSCValue* message, WebKitScriptMessageReply* reply);

  WebKitUserContentManager* content_;
  const CommandRegistry& commands_;
  MainWindow& window_;
  CommandHost& host_;
  gulong handler_id_ = 0;
  GPtr<WebKitUserScript, webkit_user_script_unref> relay_;
};

// The relay script for the bridge's script world; it serves only documents
// of `page_origin`.
std::string bridge_relay_script(const std::string& page_origin);

}  // namespace velka
