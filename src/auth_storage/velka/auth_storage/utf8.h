#pragma once

#include <string_view>

namespace velka {

// Well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF). NUL is allowed: JSON strings may hold it.
bool is_valid_utf8(std::string_view bytes);

}  // namespace velka
