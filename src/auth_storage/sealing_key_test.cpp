/*
 * Checks SealingKey against fixed AES-256-GCM answers, then round-trips its own boxes and damages
 * them. The fixed boxes are joined by hand from nonce, ciphertext and tag, so changing the layout
 * in seal and open alike would still be caught.
 */
#include "velka/auth_storage/sealing_key.h"

#include <gtest/gtest.h>

#include <vector>

#include "velka/auth_storage/base64.h"

namespace velka {
namespace {

// Turns two hex digits at a time into one byte, so "ca" becomes 0xca. The input needs an even
// number of digits, as a lone last digit would be read as a whole byte.
std::string from_hex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

// Known answers from the published AES-256-GCM test vectors.
TEST(SealingKey, OpensBoxesLaidOutAsNonceCiphertextTag) {
  struct Case {
    std::string key, nonce, plaintext, ciphertext_and_tag;
  };
  const Case cases[] = {
      {std::string(32, '\0'), std::string(12, '\0'), "", from_hex("530f8afbc74536b9a963b4f1c4cb738b")},
      {from_hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308"),
       from_hex("cafebabefacedbaddecaf888"),
       from_hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255"),
       from_hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad"
                "b094dac5d93471bdec1a502270e3cc6c")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SealingKey(c.key).open(encode_base64(c.nonce + c.ciphertext_and_tag)), c.plaintext);
  }
}

TEST(SealingKey, SealsUnderAFreshNonceEveryTime) {
  const SealingKey key(std::string(32, 'k'));
  // The last text ends in a zero byte, hence the explicit length 6: built from the literal alone
  // it would stop at 5 bytes.
  for (const std::string& text :
       std::vector<std::string>{"", "a", std::string(5000, 'x'), std::string("caf\xc3\xa9\0", 6)}) {
    const std::string first = key.seal(text);
    const std::string second = key.seal(text);
    EXPECT_NE(first, second);
    EXPECT_NE(decode_base64(first).substr(0, 12), decode_base64(second).substr(0, 12));
    // 28 is the 12-byte nonce plus the 16-byte tag, so the empty text gives exactly 28 bytes.
    EXPECT_EQ(decode_base64(first).size(), text.size() + 28);
    EXPECT_EQ(key.open(first), text);
    EXPECT_EQ(key.open(second), text);
  }
}

TEST(SealingKey, RefusesBoxesItCannotAuthenticate) {
  const SealingKey key(std::string(32, 'k'));
  const std::string box = decode_base64(key.seal("refresh-token"));
  auto flipped = [&](std::size_t at) {
    std::string bytes = box;
    bytes[at] ^= 0x01;
    return encode_base64(bytes);
  };
  EXPECT_EQ(SealingKey(std::string(32, 'o')).open(encode_base64(box)), std::nullopt) << "another key";
  // Offset 0 is the first nonce byte, 12 the first ciphertext byte and size - 1 the last tag byte,
  // so one flipped bit is tried in each part.
  EXPECT_EQ(key.open(flipped(0)), std::nullopt) << "nonce";
  EXPECT_EQ(key.open(flipped(12)), std::nullopt) << "ciphertext";
  EXPECT_EQ(key.open(flipped(box.size() - 1)), std::nullopt) << "tag";
  EXPECT_EQ(key.open(encode_base64(box.substr(0, 27))), std::nullopt) << "shorter than nonce and tag";
  EXPECT_EQ(key.open("not base64!"), std::nullopt);
}

}  // namespace
}  // namespace velka
