#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace velka {

class Base64Error : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Standard alphabet with '+' and '/', padded with '='.
std::string encode_base64(std::string_view bytes);

// Accepts only what encode_base64 produces: canonical padding, no trailing
// bits, no whitespace. Throws Base64Error with the reason otherwise.
// Our own rather than libsodium's sodium_base642bin, which says only that
// decoding failed, not why; the store's error texts name the reason.
std::string decode_base64(std::string_view text);

}  // namespace velka
