// libFuzzer target for what the store reads from outside: the store file's
// text and Base64 (sealed boxes, the keyring secret). Besides crashes it
// checks that anything accepted survives a write and a re-read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "velka/auth_storage/base64.h"
#include "velka/auth_storage/store_file.h"
#include "velka/auth_storage/utf8.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

void fuzz_base64(std::string_view text) {
  try {
    // Canonical only: the one text that encodes to these bytes.
    check(velka::encode_base64(velka::decode_base64(text)) == text);
  } catch (const velka::Base64Error&) {
  }
}

void fuzz_store_file(std::string_view text) {
  if (!velka::is_valid_utf8(text)) return;
  const auto entries = velka::parse_store_file(text).entries;
  if (!entries) return;
  const std::string written = velka::serialize_store_file(*entries);
  const auto reread = velka::parse_store_file(written).entries;
  check(reread == entries);
  check(velka::serialize_store_file(*reread) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz_base64(text);
  fuzz_store_file(text);
  return 0;
}
