/*
 * Walks the bytes one sequence at a time: the lead byte fixes the sequence's length and the range
 * of the byte after it, and the first misfit ends the walk with false. Empty input is valid.
 */
#include "velka/auth_storage/utf8.h"

#include <cstdint>

namespace velka {

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    std::size_t length = 0;
    // Bounds of the first continuation byte; they rule out overlong forms,
    // surrogates and values past U+10FFFF.
    std::uint8_t low = 0x80, high = 0xbf;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      // Example: e0 80 af would spell '/' in three bytes; 0x80 is below 0xa0, so it is refused.
      if (lead == 0xe0) low = 0xa0;
      if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      if (lead == 0xf0) low = 0x90;
      if (lead == 0xf4) high = 0x8f;
    } else {
      return false;
    }
    if (bytes.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(bytes[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xbf)) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace velka
