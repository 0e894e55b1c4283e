#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

namespace velka {

// The normal window's geometry, kept while the window is in wipe mode.
struct WindowGeometry {
  std::uint32_t width;  // inner size, physical pixels
  std::uint32_t height;
  std::int32_t x;  // outer position, physical pixels
  std::int32_t y;

  bool operator==(const WindowGeometry&) const = default;
};

// Thrown by every later use of a lock whose holder failed while holding it.
class PoisonedLock : public std::runtime_error {
 public:
  PoisonedLock() : std::runtime_error("poisoned lock: another task failed inside") {}
};

// The saved geometry behind one mutex. A holder that throws leaves the value
// in an unknown state, so the lock refuses every later use.
class SavedGeometry {
 public:
  // Runs `fn` on the value under the lock and returns what it returns.
  // Throws PoisonedLock once an earlier `fn` has thrown; rethrows what `fn`
  // throws, after poisoning the lock.
  template <class Fn>
  auto with_value(Fn&& fn) {
    std::lock_guard lock(mutex_);
    if (poisoned_) throw PoisonedLock();
    try {
      return fn(value_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

  // Stores `geometry`, replacing any earlier one. Throws PoisonedLock.
  void store(WindowGeometry geometry) {
    with_value([&](std::optional<WindowGeometry>& value) { value = geometry; });
  }

  // Takes the stored geometry out, leaving none. Throws PoisonedLock.
  std::optional<WindowGeometry> take() {
    return with_value([](std::optional<WindowGeometry>& value) { return std::exchange(value, std::nullopt); });
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  std::optional<WindowGeometry> value_;
};

}  // namespace velka
