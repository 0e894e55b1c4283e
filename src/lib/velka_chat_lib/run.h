#pragma once

namespace velka_chat_lib {

// Starts the application with main()'s arguments; returns the process's exit
// status once its event loop has ended, or at once when a running instance
// took this launch over (0) or the app cannot start (101, with a line on
// standard error).
int run(int argc, char** argv);

}  // namespace velka_chat_lib
