/*
 * Reads minisign public keys and checks minisign signatures with libsodium. A signature arrives as
 * Base64 around the whole signature file, whose lines hold Base64 again. The check goes from
 * format to key id, then to the signature over the data and last to the one over the trusted
 * comment. The first failure throws SignatureError, and a plain return means that all of them
 * passed.
 */
#include "velka/updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace velka::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

void require_sodium() {
  // sodium_init may be repeated and returns 1 when it has already run, so only a negative result
  // is a failure.
  if (sodium_init() < 0) throw SignatureError("the signature library could not start");
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Room for three bytes per four characters, plus 3 for a partial group that the division drops:
  // 56 characters reserve 45 bytes, enough for a 42-byte key.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium can stop at a foreign character and still succeed. Comparing
  // the end with that of the text refuses such leftovers, even a trailing newline.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The lines are views into `text`, which must outlive them. A final newline adds no empty line:
// "a\nb\n" gives two lines.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Key line: "Ed" + key id (8) + Ed25519 public key (32).
std::optional<MinisignPublicKey> key_from_line(std::string_view line) {
  auto bytes = decode_base64(line);
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return std::nullopt;
  MinisignPublicKey key{};
  std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.key.begin());
  return key;
}

}  // namespace

// Takes either the key line alone or the Base64 of the two-line key file. The line is tried first;
// a whole file fails its test for 42 bytes starting with "Ed" and goes on to the second form.
MinisignPublicKey parse_minisign_public_key(std::string_view text) {
  require_sodium();
  if (auto key = key_from_line(text)) return *key;
  if (auto file = decode_base64(text)) {
    const auto lines = lines_of(as_text(*file));
    if (lines.size() == 2 && lines[0].starts_with(kUntrustedPrefix)) {
      if (auto key = key_from_line(lines[1])) return *key;
    }
  }
  throw SignatureError("the update public key is not a minisign public key");
}

void verify_minisign(std::span<const std::uint8_t> data, std::string_view signature_base64,
                     const MinisignPublicKey& public_key) {
  require_sodium();
  const auto file = decode_base64(signature_base64);
  if (!file) throw SignatureError("the signature is not Base64 text");
  // These views point into `file`, which therefore stays alive to the end of the function.
  const auto lines = lines_of(as_text(*file));
  if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) {
    throw SignatureError("the signature is not a minisign signature");
  }
  // Signature line: algorithm (2) + key id (8) + Ed25519 signature (64).
  const auto signature = decode_base64(lines[1]);
  // The exact size is checked before the fixed offsets 2 and 10 are read.
  if (!signature || signature->size() != 74) throw SignatureError("the signature is not a minisign signature");
  const std::string_view algorithm = as_text(*signature).substr(0, 2);
  if (algorithm != "ED" && algorithm != "Ed") throw SignatureError("unsupported signature algorithm");
  // Matching ids prove nothing yet; this check gives a wrong key its own message before the
  // signature is tested.
  if (!std::equal(public_key.key_id.begin(), public_key.key_id.end(), signature->begin() + 2)) {
    throw SignatureError("the signature was made with another key than the update public key");
  }
  const std::uint8_t* signature_bytes = signature->data() + 10;

  // "ED" signs the 64-byte BLAKE2b hash of the data, "Ed" the data itself. The hash is declared
  // outside the branch because `message` may point into it.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  std::span<const std::uint8_t> message = data;
  if (algorithm == "ED") {
    crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    message = hash;
  }
  if (crypto_sign_verify_detached(signature_bytes, message.data(), message.size(), public_key.key.data()) != 0) {
    throw SignatureError("the signature does not match the update");
  }

  // The global signature covers the signature and the trusted comment.
  const auto global = decode_base64(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) throw SignatureError("the signature is not a minisign signature");
  const std::string_view trusted = lines[2].substr(kTrustedPrefix.size());
  // The 64 signature bytes are followed directly by the comment's text, without its prefix or line
  // end. A comment moved over from another signature therefore fails.
  std::vector<std::uint8_t> covered(signature_bytes, signature_bytes + crypto_sign_BYTES);
  covered.insert(covered.end(), trusted.begin(), trusted.end());
  if (crypto_sign_verify_detached(global->data(), covered.data(), covered.size(), public_key.key.data()) != 0) {
    throw SignatureError("the trusted comment of the signature does not match");
  }
}

}  // namespace velka::updater
