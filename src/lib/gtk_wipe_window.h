#pragma once

#include "main_window.h"
#include "velka/wipe_window.h"

namespace velka {

// The wipe mode's window requests as GTK 3 / EWMH requests on the window
// `main`: keep-above for the raised level, stick for every desktop, the
// skip-taskbar and skip-pager hints for the Dock icon. GDK reports none of
// the first two back, so the requested level and behaviour are kept here.
class GtkWipeWindow : public WipeWindow {
 public:
  explicit GtkWipeWindow(MainWindow& window) : window_(window) {}
  ~GtkWipeWindow() override;
  GtkWipeWindow(const GtkWipeWindow&) = delete;
  GtkWipeWindow& operator=(const GtkWipeWindow&) = delete;

  PhysicalSize inner_size() override;
  PhysicalPoint outer_position() override;
  void set_listed(bool listed) override;
  void set_resizable(bool resizable) override;
  void set_decorated(bool decorated) override;
  void set_min_size(LogicalSize size) override;
  void set_inner_size(LogicalSize size) override;
  void set_inner_size(PhysicalSize size) override;
  void set_outer_position(PhysicalPoint position) override;
  void set_always_on_top(bool on_top) override;
  void set_on_all_desktops(bool on_all) override;
  std::optional<MonitorArea> current_monitor() override;
  void center(LogicalSize size) override;
  void focus() override;
  void require_native_window() override;
  void set_level(int level) override;
  int level() override { return level_; }
  unsigned behavior() override { return behavior_; }

 private:
  GtkWindow* window() const;  // throws CommandFailure once the window is gone
  int scale() const;
  void stop_holding_size();

  MainWindow& window_;
  int level_ = kNormalLevel;
  unsigned behavior_ = 0;
  guint size_hold_ = 0;  // the timeout holding the last requested size; 0 when none
};

}  // namespace velka
