#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "velka/updater/http_client.h"
#include "velka/updater/install_gate.h"
#include "velka/updater/update_manifest.h"

namespace velka::updater {

struct UpdaterConfig {
  std::string endpoint;              // the manifest's URL
  std::string public_key;            // minisign public key, Base64
  std::string current_version;       // of the running application
  std::string target;                // platform entry name, e.g. "linux-x86_64"
  std::string archive_entry;         // the executable's name inside the archive
  std::filesystem::path executable;  // the file an installation replaces
};

// Receives download events ({"event": "Started"|"Progress"|"Finished", "data"?}).
using DownloadEvents = std::function<void(const nlohmann::json& event)>;

// Checks the manifest, keeps offered updates under numeric ids until they are
// closed, and downloads, verifies and installs them. Thread-safe.
class Updater {
 public:
  // Progress events carry at least this many bytes, except the last one.
  static constexpr std::size_t kProgressStep = 256 * 1024;

  Updater(UpdaterConfig config, std::shared_ptr<HttpClient> http);

  // Returns the update description ({rid, currentVersion, version, date,
  // body, rawJson}) when the manifest offers a strictly newer version, else
  // null. Throws HttpError or UpdateError.
  nlohmann::json check(std::chrono::milliseconds timeout);

  // Downloads update `rid`'s archive, emitting Started, Progress and Finished,
  // verifies its signature and replaces the executable with the archive's
  // entry, unless `gate`'s time-out fires first; the download itself is
  // given `timeout`. Throws UpdateError (or HttpError, SignatureError,
  // ArchiveError, InstallError); the executable is then unchanged.
  void download_and_install(std::uint64_t rid, std::chrono::milliseconds timeout, const DownloadEvents& emit,
                            InstallGate& gate);

  // Forgets update `rid`; unknown ids are ignored.
  void close(std::uint64_t rid);

 private:
  ReleaseArchive pending(std::uint64_t rid) const;

  UpdaterConfig config_;
  std::shared_ptr<HttpClient> http_;
  mutable std::mutex mutex_;
  std::uint64_t next_rid_ = 1;
  std::map<std::uint64_t, ReleaseArchive> pending_;
};

}  // namespace velka::updater
