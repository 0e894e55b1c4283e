#pragma once

#include <cstddef>
#include <string>

namespace velka {

// Bytes from the system's cryptographically secure generator.
std::string secure_random_bytes(std::size_t count);

}  // namespace velka
