#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velka {

// The store's AES-256-GCM key. A sealed box is the Base64 text of
// nonce (12 bytes) ‖ ciphertext (as long as the text) ‖ tag (16 bytes).
class SealingKey {
 public:
  static constexpr std::size_t kKeyBytes = 32;
  static constexpr std::size_t kNonceBytes = 12;
  static constexpr std::size_t kTagBytes = 16;

  // Throws std::invalid_argument unless `bytes` holds exactly kKeyBytes.
  explicit SealingKey(std::string_view bytes);
  SealingKey(const SealingKey&) = default;
  SealingKey& operator=(const SealingKey&) = default;
  ~SealingKey();

  // Seals under a fresh random nonce.
  std::string seal(std::string_view plaintext) const;

  // The sealed bytes; nullopt when the box is not Base64, too short, or
  // fails authentication under this key.
  std::optional<std::string> open(std::string_view box) const;

 private:
  std::array<unsigned char, kKeyBytes> bytes_;
};

}  // namespace velka
