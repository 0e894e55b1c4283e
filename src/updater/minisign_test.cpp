/*
 * Signs a small payload with MinisignTool and checks that verification accepts the result and
 * refuses altered ones. The helpers peel off the Base64 layers of a signature, change one part and
 * wrap it again, so the rest stays valid and the refusal can be tied to that part. Both signature
 * kinds, prehashed and legacy, go through the same alterations.
 */
#include "velka/updater/minisign.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <vector>

#include "../auth_storage/testing/temp_dir.h"
#include "testing/minisign_tool.h"

namespace velka::updater {
namespace {

using testing::MinisignTool;

// Ignores decoding errors, as it is meant for the tool's well-formed output. Decoded data is
// shorter than its Base64 text, so a buffer of the text's length suffices.
std::string decode(const std::string& text) {
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                    &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
  out.resize(length);
  return out;
}

// Takes only lines that end in a newline and drops an unfinished last one. Text ending in a
// newline is restored exactly by join_lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Flips one bit of the Base64 payload of line `line` of a signature file.
std::string with_flipped_byte(const std::string& signature, std::size_t line, std::size_t byte) {
  // `line` counts from 0 in the decoded file, and `byte` counts in that line's decoded payload,
  // not in its Base64 text.
  auto lines = split_lines(decode(signature));
  std::string payload = decode(lines[line]);
  payload[byte] = static_cast<char>(payload[byte] ^ 0x01);
  lines[line] = testing::base64(payload);
  return testing::base64(join_lines(lines));
}

class MinisignVerification : public ::testing::Test {
 protected:
  // The order matters, since members are initialised from top to bottom: the tool needs the
  // directory, and the key needs the tool.
  velka::testing::TempDir dir;
  MinisignTool tool{dir.path() / "signer"};
  MinisignPublicKey key = parse_minisign_public_key(tool.public_key());
  // The zero byte shows that the data is handled by length and not as a C string.
  std::vector<std::uint8_t> data{'u', 'p', 'd', 'a', 't', 'e', 0, 1, 2, 255};
};

TEST_F(MinisignVerification, AcceptsPrehashedAndLegacySignaturesOfTheTool) {
  for (const bool legacy : {false, true}) {
    const auto signature = tool.sign(data, legacy);
    // Confirms which kind the tool made; otherwise both rounds could test the same branch.
    EXPECT_EQ(decode(split_lines(decode(signature))[1]).substr(0, 2), legacy ? "Ed" : "ED");
    EXPECT_NO_THROW(verify_minisign(data, signature, key)) << (legacy ? "legacy" : "prehashed");
  }
}

TEST_F(MinisignVerification, AcceptsTheKeyLineAlone) {
  const auto key_line = split_lines(decode(tool.public_key()))[1];
  EXPECT_NO_THROW(verify_minisign(data, tool.sign(data), parse_minisign_public_key(key_line)));
}

TEST_F(MinisignVerification, RefusesEveryAlteration) {
  for (const bool legacy : {false, true}) {
    const auto signature = tool.sign(data, legacy);
    auto altered_data = data;
    altered_data[3] ^= 0x01;
    EXPECT_THROW(verify_minisign(altered_data, signature, key), SignatureError) << "data, legacy=" << legacy;
    // Byte 40 lies in the Ed25519 signature, which starts at byte 10, so the algorithm and key id
    // still pass their checks.
    EXPECT_THROW(verify_minisign(data, with_flipped_byte(signature, 1, 40), key), SignatureError)
        << "signature, legacy=" << legacy;
    EXPECT_THROW(verify_minisign(data, with_flipped_byte(signature, 3, 5), key), SignatureError)
        << "global signature, legacy=" << legacy;

    auto lines = split_lines(decode(signature));
    // The signature over the data still matches here; only the global signature covers the comment
    // and can refuse it.
    lines[2].back() = static_cast<char>(lines[2].back() ^ 0x01);
    EXPECT_THROW(verify_minisign(data, testing::base64(join_lines(lines)), key), SignatureError)
        << "trusted comment, legacy=" << legacy;
  }
}

TEST_F(MinisignVerification, RefusesAnotherKeyAndAForgedKeyId) {
  MinisignTool other(dir.path() / "other");
  const auto other_key = parse_minisign_public_key(other.public_key());
  try {
    // The message is compared because the signature check would also throw SignatureError; this
    // one must come from the key id.
    verify_minisign(data, other.sign(data), key);
    FAIL() << "a signature of another key was accepted";
  } catch (const SignatureError& e) {
    EXPECT_STREQ(e.what(), "the signature was made with another key than the update public key");
  }
  // The other key under our key id still fails on the signature itself.
  auto impostor = other_key;
  impostor.key_id = key.key_id;
  EXPECT_THROW(verify_minisign(data, tool.sign(data), impostor), SignatureError);
}

TEST_F(MinisignVerification, RefusesMalformedInput) {
  // The 60-character cut leaves fewer than four lines, because the signature line alone takes 100
  // characters for its 74 bytes.
  for (const std::string& signature :
       std::vector<std::string>{"", "not base64!", testing::base64("untrusted comment: x\n"),
                                testing::base64(decode(tool.sign(data)).substr(0, 60))}) {
    EXPECT_THROW(verify_minisign(data, signature, key), SignatureError) << signature;
  }
  EXPECT_THROW(parse_minisign_public_key(""), SignatureError);
  // The comment line and line count are right here, but "AAAA" decodes to 3 bytes instead of 42.
  EXPECT_THROW(parse_minisign_public_key(testing::base64("untrusted comment: x\nAAAA\n")), SignatureError);
}

}  // namespace
}  // namespace velka::updater
