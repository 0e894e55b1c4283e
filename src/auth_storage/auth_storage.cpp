/*
 * Keeps texts under prefixed keys in memory and mirrors them to one file. The first operation that
 * needs the entries loads the file into a cache inside the lock-guarded state, and later reads are
 * answered from there. A change alters the cache and then rewrites the whole file, so after a
 * failed write the new value stays readable and goes out with the next write that succeeds. Values
 * are sealed when there is a cipher and stored as plain text otherwise, and the entry records
 * which.
 */
#include "velka/auth_storage/auth_storage.h"

#include <system_error>

#include "velka/auth_storage/atomic_file.h"
#include "velka/auth_storage/utf8.h"

namespace velka {
namespace {

// Sizes are in bytes, not characters, and both limits are themselves accepted.
void check_key(const std::string& key) {
  if (key.size() < kMinAuthKeyBytes || key.size() > kMaxAuthKeyBytes || !key.starts_with(kAuthKeyPrefix)) {
    throw AuthStorageError(kInvalidAuthKeyText);
  }
}

void throw_if_failed(const Result<>& written) {
  if (!written) throw AuthStorageError(written.error());
}

}  // namespace

AuthStorage::AuthStorage(std::optional<SealingKey> key, std::filesystem::path path, DiagnosticSink log)
    : state_(std::move(key), std::move(path), std::nullopt), log_(std::move(log)) {}

std::optional<std::string> AuthStorage::get(const std::string& key) {
  check_key(key);
  return state_.with([&](Guarded& state) -> std::optional<std::string> {
    const StoreEntries& entries = loaded(state);
    const auto entry = entries.find(key);
    if (entry == entries.end()) return std::nullopt;
    return open_entry(state, entry->second);
  });
}

void AuthStorage::set(const std::string& key, const std::string& value) {
  check_key(key);
  if (value.size() > kMaxAuthValueBytes) throw AuthStorageError(kAuthValueTooLargeText);
  // A failed write is reported after the lock is released: it is an
  // ordinary outcome and leaves the in-memory store consistent.
  throw_if_failed(state_.with([&](Guarded& state) {
    StoredValue entry = state.cipher ? StoredValue{true, state.cipher->seal(value)} : StoredValue{false, value};
    // Loading before the insert matters: the write below covers the whole cache, so entries
    // already in the file must be in it.
    loaded(state).insert_or_assign(key, std::move(entry));
    return persist(state);
  }));
}

void AuthStorage::remove(const std::string& key) {
  check_key(key);
  throw_if_failed(state_.with([&](Guarded& state) {
    // Erasing an absent key is no error and still rewrites the file.
    loaded(state).erase(key);
    return persist(state);
  }));
}

// Fills the cache on first use and must run before persist, which dereferences it. An unreadable
// file is logged once, since the empty store that replaces it is cached too.
StoreEntries& AuthStorage::loaded(Guarded& state) const {
  if (state.cache) return *state.cache;
  StoreFileContents contents = load_store_file(state.path);
  if (!contents.entries) {
    // The next write would replace it: keep it beside the store instead.
    const SetAside aside = set_store_file_aside(state.path, std::chrono::system_clock::now());
    log_(std::string(kUnreadableStoreLinePrefix) + contents.problem + "; " +
         (aside.moved_to ? "moved aside to " + aside.moved_to->filename().string() : aside.error));
  }
  state.cache = std::move(contents.entries).value_or(StoreEntries{});
  return *state.cache;
}

Result<> AuthStorage::persist(const Guarded& state) {
  const auto directory = state.path.parent_path();
  std::error_code error;
  // A directory that already exists is not an error here.
  std::filesystem::create_directories(directory, error);
  if (error) return Error{"failed to create directory " + directory.string() + ": " + error.message()};
  return replace_file_atomically(state.path, serialize_store_file(*state.cache));
}

// A sealed entry without a key gives null silently, while one that fails to open or is not UTF-8
// is logged as well. Either way it stays in the cache, so later writes carry it along unchanged.
std::optional<std::string> AuthStorage::open_entry(const Guarded& state, const StoredValue& entry) const {
  // Entries written in plaintext mode stay readable once a key exists.
  if (!entry.encrypted) return entry.value;
  if (!state.cipher) return std::nullopt;
  auto text = state.cipher->open(entry.value);
  if (!text || !is_valid_utf8(*text)) {
    log_(kDecryptFailedLine);
    return std::nullopt;
  }
  return text;
}

}  // namespace velka
