#pragma once

#include <cstdint>
#include <optional>

namespace velka {

struct PhysicalSize {
  std::uint32_t width;
  std::uint32_t height;
  bool operator==(const PhysicalSize&) const = default;
};

struct PhysicalPoint {
  std::int32_t x;
  std::int32_t y;
  bool operator==(const PhysicalPoint&) const = default;
};

struct LogicalSize {
  int width;
  int height;
  bool operator==(const LogicalSize&) const = default;
};

// A monitor in global desktop coordinates, physical pixels.
struct MonitorArea {
  std::int64_t x;
  std::int64_t y;
  std::int64_t width;
  std::int64_t height;
  double scale;
};

// Window levels the wipe mode moves between.
inline constexpr int kNormalLevel = 0;
inline constexpr int kWipeLevel = 1000;  // above every normal window

// Bits of what the window shows where, as reported by the "[wipe]" line.
inline constexpr unsigned kOnAllDesktopsBit = 1;
inline constexpr unsigned kSkipTaskbarBit = 2;
inline constexpr unsigned kSkipPagerBit = 4;

// The window requests the wipe mode makes, on the main thread. GTK in the
// app, a recording fake in tests. Each request throws CommandFailure with the
// shell's text when it cannot be made.
class WipeWindow {
 public:
  virtual ~WipeWindow() = default;

  virtual PhysicalSize inner_size() = 0;
  virtual PhysicalPoint outer_position() = 0;
  // Taskbar and pager entries: the counterpart of a Dock icon.
  virtual void set_listed(bool listed) = 0;
  virtual void set_resizable(bool resizable) = 0;
  // Title bar, frame and the frame's shadow.
  virtual void set_decorated(bool decorated) = 0;
  virtual void set_min_size(LogicalSize size) = 0;
  virtual void set_inner_size(LogicalSize size) = 0;
  virtual void set_inner_size(PhysicalSize size) = 0;
  virtual void set_outer_position(PhysicalPoint position) = 0;
  virtual void set_always_on_top(bool on_top) = 0;
  virtual void set_on_all_desktops(bool on_all) = 0;
  // The monitor the window is on, if any.
  virtual std::optional<MonitorArea> current_monitor() = 0;
  // Centres a window of inner `size` on its monitor.
  virtual void center(LogicalSize size) = 0;
  virtual void focus() = 0;

  // The native window behind the web view: throws CommandFailure when it
  // cannot be obtained.
  virtual void require_native_window() = 0;
  // Native level and behaviour; both are applied by queued work, after the
  // command that queued them has returned.
  virtual void set_level(int level) = 0;
  virtual int level() = 0;
  // kOnAllDesktopsBit | kSkipTaskbarBit | kSkipPagerBit as now requested.
  virtual unsigned behavior() = 0;
};

}  // namespace velka
