/*
 * Keeps shared pointers in a type-erased map keyed by their static type, with a mutex around each
 * access.
 */
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace velka {

// Application-wide state, one instance per type, reachable from every command.
class AppState {
 public:
  template <class T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    // A second value of the same type replaces the first; holders of the old pointer keep it
    // alive.
    values_[std::type_index(typeid(T))] = std::move(value);
  }

  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) return nullptr;
    // Sound because manage() files each pointer under its own T.
    return std::static_pointer_cast<T>(it->second);
  }

  bool has(std::type_index type) const {
    std::lock_guard lock(mutex_);
    return values_.contains(type);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace velka
