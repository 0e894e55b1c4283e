#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace velka::updater {

// Why a key or signature was refused; what() is the text for the caller.
class SignatureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id;
  std::array<std::uint8_t, 32> key;
};

// Reads a public key given as Base64 of the whole minisign public-key file
// (comment line and key line), or as the key line alone. Throws
// SignatureError when it is neither.
MinisignPublicKey parse_minisign_public_key(std::string_view text);

// Checks `data` against a signature given as Base64 of the whole .minisig
// file: the signature (Ed25519 over the BLAKE2b-512 hash of the data for
// "ED", over the data itself for the legacy "Ed"), the key id, and the global
// signature over the trusted comment. Throws SignatureError on any mismatch.
void verify_minisign(std::span<const std::uint8_t> data, std::string_view signature_base64,
                     const MinisignPublicKey& public_key);

}  // namespace velka::updater
