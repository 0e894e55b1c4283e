#pragma once

#include <string>

namespace velka {

// Serialises launches of one user's app between "is an instance running?"
// and "now I listen", so two quick launches cannot both become the
// listening instance. Gives up after a few seconds rather than hang.
class LaunchLock {
 public:
  explicit LaunchLock(const std::string& path);
  ~LaunchLock();
  LaunchLock(const LaunchLock&) = delete;
  LaunchLock& operator=(const LaunchLock&) = delete;

  bool held() const { return fd_ >= 0; }
  void release();

 private:
  int fd_ = -1;
};

}  // namespace velka
