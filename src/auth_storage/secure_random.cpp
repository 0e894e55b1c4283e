/*
 * Fills a string with bytes from OpenSSL's random generator and throws when that fails, instead of
 * returning the initial zeros.
 */
#include "velka/auth_storage/secure_random.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace velka {

std::string secure_random_bytes(std::size_t count) {
  std::string bytes(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
    throw std::runtime_error("the secure random generator failed");
  }
  return bytes;
}

}  // namespace velka
