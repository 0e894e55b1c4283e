#pragma once

namespace velka_chat_lib {

// Starts the application and returns when its event loop has ended.
void run();

}  // namespace velka_chat_lib
