/*
 * Checks Base64 in both directions: known pairs, round trips over all byte values, and refusal of
 * non-canonical text. The refusals matter as much as the pairs, because the decoder promises that
 * accepted text is the one encoding of its bytes.
 */
#include "velka/auth_storage/base64.h"

#include <gtest/gtest.h>

namespace velka {
namespace {

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff\xbf", "+/+/"},
  };
  for (const auto& [bytes, text] : vectors) {
    EXPECT_EQ(encode_base64(bytes), text);
    EXPECT_EQ(decode_base64(text), bytes) << text;
  }
}

TEST(Base64, RoundTripsEveryByteValueAtEveryRemainder) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // The remainders modulo 3 are 1, 2, 0 and 1, so each form of ending is covered. Bytes from 128
  // up would expose a missing cast to unsigned.
  for (std::size_t length : {253u, 254u, 255u, 256u}) {
    EXPECT_EQ(decode_base64(encode_base64(bytes.substr(0, length))), bytes.substr(0, length));
  }
}

TEST(Base64, RefusesAnythingButTheCanonicalForm) {
  // Most of these have a length divisible by four, so they get past the length check and must fail
  // on a character or on the leftover bits.
  for (const char* text : {
           "Zg",        // padding missing
           "Zg=",       // padding short
           "Zh==",      // trailing bits set
           "Zm9=",      // trailing bits set
           "Zg==Zg==",  // padding inside
           "====",      // nothing but padding
           "Z===",      // too much padding
           "Zm9v\n",    // whitespace
           "Zm 9v",     // whitespace
           "Zm-_",      // URL-safe alphabet
           "Zm9v=",     // length
       }) {
    EXPECT_THROW(decode_base64(text), Base64Error) << text;
  }
}

}  // namespace
}  // namespace velka
