/*
 * Produces real minisign keys and signatures for tests by running the command-line tool in a
 * working folder. Construction makes the key pair; signing writes the data to a file there, runs
 * the tool on it and reads back the signature file. Keys and signatures are handed out as Base64
 * of the whole file text.
 */
#pragma once

#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

namespace velka::updater::testing {

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::string base64(const std::string& text) {
  // sodium's length macro counts the terminating NUL, so the buffer has room for it and is trimmed
  // by one afterwards.
  std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// A throwaway key pair made by the minisign tool (VELKA_MINISIGN) in `dir`.
class MinisignTool {
 public:
  explicit MinisignTool(std::filesystem::path dir) : dir_(std::move(dir)) {
    std::filesystem::create_directories(dir_);
    // -G makes a key pair, -W leaves the secret key without a password so that no prompt appears,
    // and -f overwrites existing keys.
    run("-G -W -f -p " + quoted(dir_ / "key.pub") + " -s " + quoted(dir_ / "key.sec"));
  }

  // Base64 of the public-key file, as the build's VELKA_UPDATE_PUBKEY holds it.
  std::string public_key() const { return base64(read_text(dir_ / "key.pub")); }

  // Base64 of the .minisig file for `data`; `legacy` makes an "Ed" signature.
  std::string sign(std::span<const std::uint8_t> data, bool legacy = false,
                   const std::string& trusted_comment = "velka test") const {
    const auto file = dir_ / "data";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the tool reads it. The file name is fixed: a second call overwrites the first call's
    // data and signature, and calls must not overlap.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    run(std::string("-S") + (legacy ? " -l" : "") + " -s " + quoted(dir_ / "key.sec") + " -m " + quoted(file) + " -t " +
        quoted(trusted_comment));
    return base64(read_text(dir_ / "data.minisig"));
  }

 private:
  static std::string quoted(const std::filesystem::path& path) { return quoted(path.string()); }
  // The shell takes everything between single quotes literally, so the text itself must not
  // contain one.
  static std::string quoted(const std::string& text) { return "'" + text + "'"; }
  static void run(const std::string& arguments) {
    // Standard error is left connected, so the tool's own message appears in the test output when
    // it fails.
    const std::string command = std::string(VELKA_MINISIGN) + " -q " + arguments + " </dev/null >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("minisign failed: " + command);
  }

  std::filesystem::path dir_;
};

}  // namespace velka::updater::testing
