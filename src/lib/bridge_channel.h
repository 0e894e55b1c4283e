#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "main_window.h"
#include "shell_facilities.h"
#include "velka/command_registry.h"

namespace velka {

// Page-to-host calls: window.webkit.messageHandlers.velka.postMessage({cmd, args})
// answers with the result, or rejects with the error text.
class BridgeChannel {
 public:
  static constexpr const char* kHandlerName = "velka";

  BridgeChannel(WebKitUserContentManager* content, const CommandRegistry& commands, ShellFacilities& shell,
                MainWindow& window, CommandHost& host);
  ~BridgeChannel();
  BridgeChannel(const BridgeChannel&) = delete;
  BridgeChannel& operator=(const BridgeChannel&) = delete;

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  void dispatch(JSCValue* message, WebKitScriptMessageReply* reply);

  WebKitUserContentManager* content_;
  const CommandRegistry& commands_;
  ShellFacilities& shell_;
  MainWindow& window_;
  CommandHost& host_;
  gulong handler_id_ = 0;
};

}  // namespace velka
