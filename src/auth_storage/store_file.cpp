/*
 * Turns the JSON text of a store into entries and back, and renames a file out of the way on
 * request. Loading passes three gates in order, the raw read, the UTF-8 check and the JSON parse,
 * and the first that fails decides the problem text. A result holds either entries or a problem,
 * so an empty store can be told from an unreadable one.
 */
#include "velka/auth_storage/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "velka/auth_storage/utf8.h"
#include "velka/fd.h"

namespace velka {
namespace {

StoreFileContents problem(std::string text) { return {std::nullopt, std::move(text)}; }

// Reads the file into `text`; otherwise returns what to load instead: no
// entries for a missing file, the problem for one that cannot be read.
// Opened without blocking, so a FIFO or device at the path is refused
// rather than waited on.
std::optional<StoreFileContents> read_whole_file(const std::filesystem::path& path, std::string& text) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return StoreFileContents{StoreEntries{}, {}};
    return problem(std::string("cannot open it: ") + std::strerror(errno));
  }
  struct stat info {};
  // Asks about the open descriptor, not the path, so the answer describes the very file that is
  // read below.
  if (::fstat(fd.get(), &info) != 0) return problem(std::string("cannot inspect it: ") + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return problem("not a regular file");
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) return std::nullopt;
    if (n < 0) {
      // A signal came before any byte was read, so trying again loses nothing.
      if (errno == EINTR) continue;
      return problem(std::string("cannot read it: ") + std::strerror(errno));
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

StoreFileContents parse_store_file(std::string_view text) {
  const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return problem("not valid JSON");
  if (!json.is_object()) return problem("not a JSON object");
  StoreEntries entries;
  // One bad entry refuses the whole text, including good entries already collected. Members other
  // than the two looked up here are ignored.
  for (const auto& [key, entry] : json.items()) {
    const auto invalid = [] {
      return problem("an entry is not an object with a boolean encrypted and a string value");
    };
    if (!entry.is_object()) return invalid();
    const auto encrypted = entry.find("encrypted");
    const auto value = entry.find("value");
    if (encrypted == entry.end() || !encrypted->is_boolean()) return invalid();
    if (value == entry.end() || !value->is_string()) return invalid();
    entries.emplace(key, StoredValue{encrypted->get<bool>(), value->get<std::string>()});
  }
  return {std::move(entries), {}};
}

std::string serialize_store_file(const StoreEntries& entries) {
  // Ordered, so each entry's members stay in the file format's order.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const auto& [key, entry] : entries) {
    // A list of pairs that each start with a string is what makes the library build an object here
    // rather than an array.
    json[key] = nlohmann::ordered_json{{"encrypted", entry.encrypted}, {"value", entry.value}};
  }
  // dump throws on a string that is not valid UTF-8, so keys and values have to be valid text by
  // now.
  return json.dump();
}

StoreFileContents load_store_file(const std::filesystem::path& path) {
  std::string text;
  if (auto instead = read_whole_file(path, text)) return *instead;
  // The parser would refuse bad UTF-8 too, but only as "not valid JSON"; checking first keeps the
  // reason exact.
  if (!is_valid_utf8(text)) return problem("not UTF-8 text");
  return parse_store_file(text);
}

SetAside set_store_file_aside(const std::filesystem::path& path, std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The stamp is in UTC, so it does not depend on the local time zone: 08:05:09 on 15 December
  // 2026 gives 20261215T080509Z.
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  std::filesystem::path aside = path;
  // += extends the file name itself, so the file stays in its directory; /= would add a path level
  // below it.
  aside += std::string(".unreadable-") + stamp;
  if (std::rename(path.c_str(), aside.c_str()) != 0) {
    return {std::nullopt, "cannot move " + path.string() + " aside: " + std::strerror(errno)};
  }
  return {aside, {}};
}

}  // namespace velka
