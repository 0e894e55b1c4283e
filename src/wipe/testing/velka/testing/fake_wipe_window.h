/*
 * Keeps a window's state in plain public fields that a test can set beforehand and read
 * afterwards. A recorded request first passes through one shared step and only then changes its
 * field, so a request chosen to fail leaves neither a line nor a change. Logical sizes become
 * physical pixels through the scale of `monitor`, and both ways of setting the inner size end in
 * the same check against the minimum. The level and behaviour readers skip recording, so they add
 * no line and cannot be made to fail.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "velka/command_registry.h"
#include "velka/wipe_window.h"

namespace velka::testing {

// A window that records each request as one line and keeps the state it was
// given, as a window manager would: a size below the minimum is raised to
// it, logical sizes are scaled by the monitor's scale. `fail_on` makes the
// request of that name throw.
class FakeWipeWindow : public WipeWindow {
 public:
  std::vector<std::string> requests;
  PhysicalSize size{1920, 1200};
  PhysicalPoint position{100, 80};
  LogicalSize min_size{640, 480};
  bool resizable = true;
  bool decorated = true;
  bool on_top = false;
  bool focused = false;
  // With no monitor, logical sizes are scaled by 1.0 and center() leaves the position alone.
  std::optional<MonitorArea> monitor = MonitorArea{0, 0, 3840, 2160, 2.0};
  int native_level = kNormalLevel;
  unsigned native_behavior = 0;
  std::string fail_on;

  PhysicalSize inner_size() override {
    record("inner_size");
    return size;
  }
  PhysicalPoint outer_position() override {
    record("outer_position");
    return position;
  }
  void set_listed(bool listed) override {
    record("set_listed " + flag(listed));
    // Listing clears bits 2 and 4 and keeps the all-desktops bit, so 7 becomes 1; unlisting sets
    // both again.
    native_behavior = listed ? native_behavior & ~(kSkipTaskbarBit | kSkipPagerBit)
                             : native_behavior | kSkipTaskbarBit | kSkipPagerBit;
  }
  void set_resizable(bool value) override {
    record("set_resizable " + flag(value));
    resizable = value;
  }
  void set_decorated(bool value) override {
    record("set_decorated " + flag(value));
    decorated = value;
  }
  void set_min_size(LogicalSize s) override {
    record("set_min_size " + pair(s.width, s.height));
    // Only stored: the present size is checked against it at the next set_inner_size, so a caller
    // that shrinks the window must lower the minimum first.
    min_size = s;
  }
  void set_inner_size(LogicalSize s) override {
    record("set_inner_size logical " + pair(s.width, s.height));
    size = at_least_min({physical(s.width), physical(s.height)});
  }
  void set_inner_size(PhysicalSize s) override {
    record("set_inner_size physical " + pair(s.width, s.height));
    size = at_least_min(s);
  }
  void set_outer_position(PhysicalPoint p) override {
    record("set_outer_position " + pair(p.x, p.y));
    position = p;
  }
  void set_always_on_top(bool value) override {
    record("set_always_on_top " + flag(value));
    on_top = value;
  }
  void set_on_all_desktops(bool on_all) override {
    record("set_on_all_desktops " + flag(on_all));
    native_behavior = on_all ? native_behavior | kOnAllDesktopsBit : native_behavior & ~kOnAllDesktopsBit;
  }
  std::optional<MonitorArea> current_monitor() override {
    record("current_monitor");
    return monitor;
  }
  void center(LogicalSize s) override {
    record("center " + pair(s.width, s.height));
    if (!monitor) return;
    // For 960 x 600 on the default monitor this gives (3840 - 1920) / 2 = 960 and (2160 - 1200) /
    // 2 = 480. It counts with the given size, not with `size`.
    position = {static_cast<std::int32_t>(monitor->x + (monitor->width - physical(s.width)) / 2),
                static_cast<std::int32_t>(monitor->y + (monitor->height - physical(s.height)) / 2)};
  }
  void focus() override {
    record("focus");
    focused = true;
  }
  void require_native_window() override { record("require_native_window"); }
  void set_level(int level) override {
    record("set_level " + std::to_string(level));
    native_level = level;
  }
  int level() override { return native_level; }
  unsigned behavior() override { return native_behavior; }

 private:
  void record(const std::string& request) {
    const auto name = request.substr(0, request.find(' '));
    // Compares only the text before the first space, so "set_inner_size" fails both overloads
    // whatever their values.
    if (name == fail_on) throw CommandFailure(name + " failed");
    requests.push_back(request);
  }
  [[nodiscard]] double scale() const { return monitor ? monitor->scale : 1.0; }
  [[nodiscard]] std::uint32_t physical(int logical) const { return static_cast<std::uint32_t>(logical * scale()); }
  [[nodiscard]] PhysicalSize at_least_min(PhysicalSize s) const {
    return {std::max(s.width, physical(min_size.width)), std::max(s.height, physical(min_size.height))};
  }
  static std::string flag(bool value) { return value ? "true" : "false"; }
  template <class A, class B>
  static std::string pair(A a, B b) {
    return std::to_string(a) + "x" + std::to_string(b);
  }
};

}  // namespace velka::testing
