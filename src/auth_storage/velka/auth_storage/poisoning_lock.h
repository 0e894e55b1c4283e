#pragma once

#include <mutex>
#include <stdexcept>
#include <utility>

namespace velka {

inline constexpr const char* kPoisonedLockText = "poisoned lock: another task failed inside";

class PoisonedLockError : public std::runtime_error {
 public:
  PoisonedLockError() : std::runtime_error(kPoisonedLockText) {}
};

// A value behind a mutex. An exception that escapes a locked section may
// have left the value half-changed, so it poisons the lock: every later
// section fails with PoisonedLockError instead of touching the value.
// Expected failures should leave the section as return values.
template <class T>
class PoisoningLock {
 public:
  template <class... Args>
  explicit PoisoningLock(Args&&... args) : value_(std::forward<Args>(args)...) {}

  template <class Fn>
  decltype(auto) with(Fn&& fn) {
    std::lock_guard lock(mutex_);
    if (poisoned_) throw PoisonedLockError();
    try {
      return std::forward<Fn>(fn)(value_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T value_;
};

}  // namespace velka
