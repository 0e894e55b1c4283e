#pragma once

#include "velka/command_registry.h"

namespace velka::testing {

// A command host for tests: its own state, an optional calling window, and
// the exit status a command asked for.
struct FakeCommandHost : CommandHost {
  AppState app_state;
  bool window = false;
  int exit_status = -1;

  AppState& state() override { return app_state; }
  bool has_calling_window() const override { return window; }
  void exit_app(int status) override { exit_status = status; }
};

}  // namespace velka::testing
