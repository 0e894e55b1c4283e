/*
 * Encrypts and authenticates strings with AES-256-GCM through OpenSSL and carries them as Base64
 * text. Sealing lays out nonce, ciphertext and tag in one buffer before encoding; opening decodes,
 * cuts the same three parts out by length and releases the plaintext only when the tag matches. A
 * refused box comes back as nullopt, whereas a failed allocation or encryption throws.
 */
#include "velka/auth_storage/sealing_key.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "velka/auth_storage/base64.h"
#include "velka/auth_storage/secure_random.h"
#include "velka/owned.h"

namespace velka {
namespace {

using CipherContext = Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

CipherContext new_context() {
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) throw std::runtime_error("cannot allocate a cipher context");
  return context;
}

unsigned char* as_bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }
const unsigned char* as_bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

SealingKey::SealingKey(std::string_view bytes) {
  if (bytes.size() != kKeyBytes) throw std::invalid_argument("a sealing key has 32 bytes");
  std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

// A plain memset just before the object dies may be optimised away, which would leave the key in
// memory; OPENSSL_cleanse is not.
SealingKey::~SealingKey() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

std::string SealingKey::seal(std::string_view plaintext) const {
  std::string box = secure_random_bytes(kNonceBytes);
  // GCM adds no padding, so the final size is known before encrypting: 5 bytes of plaintext give
  // 12 + 5 + 16 = 33. The pointers below are taken after this resize because it may move the
  // buffer.
  box.resize(kNonceBytes + plaintext.size() + kTagBytes);
  unsigned char* nonce = as_bytes(box);
  unsigned char* ciphertext = nonce + kNonceBytes;
  unsigned char* tag = ciphertext + plaintext.size();

  auto context = new_context();
  int written = 0;
  int final_written = 0;
  const bool sealed = EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes_.data(), nonce) == 1 &&
                      EVP_EncryptUpdate(context.get(), ciphertext, &written, as_bytes(plaintext),
                                        static_cast<int>(plaintext.size())) == 1 &&
                      EVP_EncryptFinal_ex(context.get(), ciphertext + written, &final_written) == 1 &&
                      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) == 1;
  if (!sealed) throw std::runtime_error("AES-256-GCM sealing failed");
  return encode_base64(box);
}

std::optional<std::string> SealingKey::open(std::string_view box) const {
  std::string bytes;
  try {
    bytes = decode_base64(box);
  } catch (const Base64Error&) {
    return std::nullopt;
  }
  // Guards the subtractions below, which would wrap around on a shorter box. Exactly 28 bytes
  // passes and means an empty plaintext.
  if (bytes.size() < kNonceBytes + kTagBytes) return std::nullopt;

  const std::string_view all(bytes);
  const auto nonce = all.substr(0, kNonceBytes);
  const auto ciphertext = all.substr(kNonceBytes, all.size() - kNonceBytes - kTagBytes);
  std::string tag(all.substr(all.size() - kTagBytes));
  std::string plaintext(ciphertext.size(), '\0');

  auto context = new_context();
  int written = 0;
  int final_written = 0;
  // The tag has to be set before the final call, which compares it. What the update wrote into
  // plaintext is unverified until then.
  const bool opened =
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes_.data(), as_bytes(nonce)) == 1 &&
      EVP_DecryptUpdate(context.get(), as_bytes(plaintext), &written, as_bytes(ciphertext),
                        static_cast<int>(ciphertext.size())) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(context.get(), as_bytes(plaintext) + written, &final_written) == 1;
  if (!opened) return std::nullopt;
  return plaintext;
}

}  // namespace velka
