#pragma once

#include <cstdint>
#include <optional>

#include "velka/wipe_window.h"

namespace velka {

// `logical` × `scale` as a 32-bit integer: truncated toward zero, clamped to
// the 32-bit range, 0 when the product is not a number.
std::int32_t scaled_offset(double logical, double scale);

// Where the wipe panel's top-left corner goes on `monitor`: 344 logical
// pixels left of its right edge and 360 above its bottom edge, in physical
// pixels, clamped to the 32-bit range.
PhysicalPoint wipe_panel_position(const MonitorArea& monitor);

// Moves the window to its panel place on its current monitor; leaves it
// where it is when it is on none. Throws what the window's requests throw.
void place_wipe_window(WipeWindow& window);

}  // namespace velka
