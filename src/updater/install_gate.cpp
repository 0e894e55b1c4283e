/*
 * Lets an installation and its time-out race for one atomic state. Each exchange starts from
 * Running, so the first to succeed decides and later calls change nothing.
 */
#include "velka/updater/install_gate.h"

#include "velka/updater/update_manifest.h"

namespace velka::updater {

void InstallGate::throw_if_expired() const {
  if (state_.load() == State::Expired) throw UpdateError(timeout_text());
}

void InstallGate::commit() {
  auto running = State::Running;
  // A failed exchange loads the state it found into `running`: Expired throws, while Settled lets
  // a repeated commit pass.
  if (!state_.compare_exchange_strong(running, State::Settled) && running == State::Expired) {
    throw UpdateError(timeout_text());
  }
}

void InstallGate::settle() {
  auto running = State::Running;
  state_.compare_exchange_strong(running, State::Settled);
}

bool InstallGate::expire() {
  auto running = State::Running;
  return state_.compare_exchange_strong(running, State::Expired);
}

std::string InstallGate::timeout_text() const {
  return "the update did not finish within " + std::to_string(limit_.count()) + " ms";
}

}  // namespace velka::updater
