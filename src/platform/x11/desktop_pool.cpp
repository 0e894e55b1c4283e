#include "velka/platform/x11/desktop_pool.h"

namespace velka::platform::x11 {

DesktopPool::Lease::~Lease() { pool_.give_back(std::move(desktop_)); }

DesktopPool::Lease DesktopPool::take() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto desktop = std::move(idle_.back());
      idle_.pop_back();
      desktop->connection.keep_error_handler();
      return Lease(*this, std::move(desktop));
    }
  }
  return Lease(*this, std::make_unique<X11Desktop>());
}

void DesktopPool::give_back(std::unique_ptr<X11Desktop> desktop) {
  // The server sends some events to every client (keyboard mapping
  // changes); an idle connection must not collect them.
  Display* display = desktop->connection.display();
  if (XQLength(display) > 0) XSync(display, True);
  {
    std::lock_guard lock(mutex_);
    if (idle_.size() < kMaxIdle) {
      idle_.push_back(std::move(desktop));
      return;
    }
  }
  desktop.reset();  // closes the connection outside the lock
}

}  // namespace velka::platform::x11
