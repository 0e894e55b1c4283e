/*
 * Passes the arguments to run() and exits with its result.
 */
#include "velka_chat_lib/run.h"

int main(int argc, char** argv) { return velka_chat_lib::run(argc, argv); }
