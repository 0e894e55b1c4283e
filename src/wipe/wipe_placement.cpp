/*
 * Computes the panel's corner in 64-bit whole numbers, clamping each scaled offset on its own and
 * then the result, so extreme monitors or scales saturate instead of wrapping.
 */
#include "velka/wipe_placement.h"

#include <cmath>
#include <limits>

namespace velka {
namespace {

using Limits32 = std::numeric_limits<std::int32_t>;

std::int32_t clamp32(double value) {
  // Must come first: a NaN fails both comparisons below and would reach the cast, which is
  // undefined for it, as for values out of range.
  if (std::isnan(value)) return 0;
  if (value <= Limits32::min()) return Limits32::min();
  if (value >= Limits32::max()) return Limits32::max();
  return static_cast<std::int32_t>(std::trunc(value));
}

std::int32_t clamp32(std::int64_t value) {
  if (value < Limits32::min()) return Limits32::min();
  if (value > Limits32::max()) return Limits32::max();
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t scaled_offset(double logical, double scale) { return clamp32(logical * scale); }

PhysicalPoint wipe_panel_position(const MonitorArea& monitor) {
  const std::int64_t right = monitor.x + monitor.width;
  const std::int64_t bottom = monitor.y + monitor.height;
  // At scale 2 on 2880 x 1800 the offsets are 688 and 720, giving (2192, 1080).
  return {clamp32(right - scaled_offset(344, monitor.scale)), clamp32(bottom - scaled_offset(360, monitor.scale))};
}

void place_wipe_window(WipeWindow& window) {
  const auto monitor = window.current_monitor();
  if (!monitor) return;
  window.set_outer_position(wipe_panel_position(*monitor));
}

}  // namespace velka
