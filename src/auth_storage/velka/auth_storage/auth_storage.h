#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "velka/auth_storage/poisoning_lock.h"
#include "velka/auth_storage/sealing_key.h"
#include "velka/auth_storage/store_file.h"
#include "velka/log.h"
#include "velka/result.h"

namespace velka {

inline constexpr std::size_t kMinAuthKeyBytes = 3;
inline constexpr std::size_t kMaxAuthKeyBytes = 256;
inline constexpr std::size_t kMaxAuthValueBytes = 1'048'576;
inline constexpr const char* kAuthKeyPrefix = "sb-";
inline constexpr const char* kInvalidAuthKeyText = "Invalid Supabase auth storage key.";
inline constexpr const char* kAuthValueTooLargeText = "Auth session is too large.";
inline constexpr const char* kDecryptFailedLine = "[auth-storage] failed to decrypt session";
inline constexpr const char* kUnreadableStoreLinePrefix = "[auth-storage] store file unreadable, starting empty: ";

// A refused command, with the text the page gets.
class AuthStorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Receives one diagnostic line, without its line break.
using DiagnosticSink = std::function<void(const std::string& line)>;

// The auth client's key/value store, kept in one file. With a key every
// value is sealed; without one (plaintext mode) values are stored as they
// are. The file is read once, by the first operation; afterwards the
// in-memory copy is authoritative and every change rewrites the file whole.
// A file that is there but unreadable counts as empty; it is moved aside
// (and that logged) before anything replaces it.
class AuthStorage {
 public:
  AuthStorage(std::optional<SealingKey> key, std::filesystem::path path, DiagnosticSink log = log_line);

  // The stored text; nullopt when there is none or it cannot be opened.
  std::optional<std::string> get(const std::string& key);
  void set(const std::string& key, const std::string& value);
  void remove(const std::string& key);

 private:
  struct Guarded {
    std::optional<SealingKey> cipher;
    std::filesystem::path path;
    std::optional<StoreEntries> cache;
  };

  StoreEntries& loaded(Guarded& state) const;
  static Result<> persist(const Guarded& state);
  std::optional<std::string> open_entry(const Guarded& state, const StoredValue& entry) const;

  PoisoningLock<Guarded> state_;
  DiagnosticSink log_;
};

}  // namespace velka
