#pragma once

#include <atomic>
#include <chrono>
#include <string>

namespace velka::updater {

// Decides, once, between an installation and its time-out: the executable
// may be replaced only while the time-out has not fired, and the time-out
// fails the installation only while it has not settled. Thread-safe.
class InstallGate {
 public:
  explicit InstallGate(std::chrono::milliseconds limit) : limit_(limit) {}

  // The installation, between its steps: throws UpdateError with
  // timeout_text() once the time-out has fired.
  void throw_if_expired() const;

  // The installation, right before it replaces the executable: settles it,
  // so the time-out no longer fires. Throws as throw_if_expired() when the
  // time-out came first.
  void commit();

  // The installation, when it ends without replacing anything: the
  // time-out no longer fires, so its own failure is the answer.
  void settle();

  // The time-out: returns true when the installation had not settled; it
  // then never replaces the executable.
  bool expire();

  // "the update did not finish within <limit> ms".
  std::string timeout_text() const;

 private:
  enum class State { Running, Settled, Expired };

  std::chrono::milliseconds limit_;
  std::atomic<State> state_{State::Running};
};

}  // namespace velka::updater
