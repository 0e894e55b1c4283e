#include "velka_chat_lib/run.h"

int main() { velka_chat_lib::run(); }
