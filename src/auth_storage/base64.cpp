/*
 * Converts between bytes and padded Base64 in the standard alphabet, accepting just one spelling
 * for any byte sequence. Encoding packs three bytes into a 24-bit group and emits four characters
 * of six bits. Decoding reverses this through a table built at compile time. Wrong lengths,
 * foreign characters, misplaced padding and non-zero leftover bits all throw, so accepted text
 * encodes back to itself.
 */
#include "velka/auth_storage/base64.h"

#include <array>
#include <cstdint>

namespace velka {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kNotInAlphabet = 0xff;

// The table covers all 256 byte values, so any input byte can index it once cast to unsigned. A
// plain char may be negative.
constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotInAlphabet);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr auto kDecodeTable = make_decode_table();

// The padding sign is not in the alphabet, so padding anywhere but at the end is refused here.
std::uint32_t sextet(std::string_view text, std::size_t at) {
  const std::uint8_t value = kDecodeTable[static_cast<unsigned char>(text[at])];
  if (value == kNotInAlphabet) {
    throw Base64Error("invalid base64 character at offset " + std::to_string(at));
  }
  return value;
}

}  // namespace

std::string encode_base64(std::string_view bytes) {
  std::string text;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16 |
                                static_cast<std::uint8_t>(bytes[i + 1]) << 8 | static_cast<std::uint8_t>(bytes[i + 2]);
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += kAlphabet[group >> 6 & 63];
    text += kAlphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (rest == 2) group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    // One leftover byte fills two characters and two leftover bytes fill three; padding completes
    // the four.
    text += rest == 2 ? kAlphabet[group >> 6 & 63] : '=';
    text += '=';
  }
  return text;
}

std::string decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) throw Base64Error("invalid base64 length " + std::to_string(text.size()));
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  const std::size_t data_end = text.size() - padding;

  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  std::size_t at = 0;
  // Stops before a padded group. For "Zm8=" data_end is 3, so the loop does not run and the code
  // below handles it.
  for (; at + 4 <= data_end; at += 4) {
    const std::uint32_t group =
        sextet(text, at) << 18 | sextet(text, at + 1) << 12 | sextet(text, at + 2) << 6 | sextet(text, at + 3);
    bytes += static_cast<char>(group >> 16);
    bytes += static_cast<char>(group >> 8 & 0xff);
    bytes += static_cast<char>(group & 0xff);
  }
  if (padding == 0) return bytes;

  // The last group: 2 or 3 data characters, then the padding.
  std::uint32_t group = sextet(text, at) << 18 | sextet(text, at + 1) << 12;
  if (padding == 1) group |= sextet(text, at + 2) << 6;
  // Bits of the last group that belong to no output byte. "Zg==" gives 0x660000, whose low 16 bits
  // are zero, and yields 0x66. "Zh==" gives 0x661000 and is refused, as it would otherwise decode
  // to the same byte.
  const std::uint32_t unused_bits = padding == 2 ? 0xffff : 0xff;
  if ((group & unused_bits) != 0) throw Base64Error("invalid base64: non-zero trailing bits");
  bytes += static_cast<char>(group >> 16);
  if (padding == 1) bytes += static_cast<char>(group >> 8 & 0xff);
  return bytes;
}

}  // namespace velka
