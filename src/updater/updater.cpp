/*
 * Checks an endpoint for a newer release and installs the one that was offered. A check stores the
 * release's archive under a numeric id, and a later install looks it up by that id, downloads it,
 * verifies its signature, unpacks the executable and swaps it in. Offers stay stored until they
 * are closed, and the mutex guards their map and the id counter, not the network or file work.
 */
#include "velka/updater/updater.h"

#include <compare>
#include <vector>

#include "velka/updater/minisign.h"
#include "velka/updater/replace_executable.h"
#include "velka/updater/update_archive.h"

namespace velka::updater {
namespace {

using nlohmann::json;

json fetch_manifest(HttpClient& http, const std::string& url, std::chrono::milliseconds timeout) {
  std::string body;
  http.get(url, timeout, BodySink{.started = nullptr, .chunk = [&](std::span<const std::uint8_t> chunk) {
                                    body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
                                  }});
  // With exceptions switched off, a syntax error yields a discarded value, which is turned into an
  // UpdateError below.
  auto manifest = json::parse(body, nullptr, false);
  if (manifest.is_discarded()) throw UpdateError("the update manifest is not JSON");
  return manifest;
}

json optional_json(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

}  // namespace

Updater::Updater(UpdaterConfig config, std::shared_ptr<HttpClient> http)
    : config_(std::move(config)), http_(std::move(http)) {}

json Updater::check(std::chrono::milliseconds timeout) {
  const auto current = parse_version(config_.current_version);
  if (!current) throw UpdateError("the running version " + config_.current_version + " is not a semantic version");
  const json manifest = fetch_manifest(*http_, config_.endpoint, timeout);
  const auto release = read_manifest_release(manifest);
  // An equal or older version gives null before the archive is looked up, so a manifest without
  // this platform is an error only when it offers something newer.
  if (std::is_lteq(compare_versions(release.version, *current))) return nullptr;
  auto archive = read_manifest_archive(manifest, config_.target);

  // Taken only after the request, so a slow server does not block other calls that need the map.
  std::lock_guard lock(mutex_);
  const std::uint64_t rid = next_rid_++;
  pending_.emplace(rid, std::move(archive));
  return {{"rid", rid},
          {"currentVersion", config_.current_version},
          {"version", release.version_text},
          {"date", optional_json(release.pub_date)},
          {"body", optional_json(release.notes)},
          {"rawJson", manifest}};
}

ReleaseArchive Updater::pending(std::uint64_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = pending_.find(rid);
  if (it == pending_.end()) throw UpdateError("no update with resource id " + std::to_string(rid));
  // Returns a copy, which lets close() drop the entry while a download is using it.
  return it->second;
}

void Updater::download_and_install(std::uint64_t rid, std::chrono::milliseconds timeout, const DownloadEvents& emit,
                                   InstallGate& gate) {
  const ReleaseArchive archive = pending(rid);
  if (config_.public_key.empty()) throw UpdateError("no update public key is configured");
  const auto public_key = parse_minisign_public_key(config_.public_key);

  std::vector<std::uint8_t> bytes;
  // Bytes received since the last Progress event. Small chunks are added up until they reach
  // kProgressStep, so the reported lengths sum to the size of the body.
  std::size_t unreported = 0;
  const auto report_progress = [&] {
    if (unreported == 0) return;
    emit({{"event", "Progress"}, {"data", {{"chunkLength", unreported}}}});
    unreported = 0;
  };
  http_->get(
      archive.url, timeout,
      BodySink{
          .started =
              [&](std::optional<std::uint64_t> length) {
                emit({{"event", "Started"}, {"data", {{"contentLength", length ? json(*length) : json(nullptr)}}}});
              },
          .chunk =
              [&](std::span<const std::uint8_t> chunk) {
                gate.throw_if_expired();  // ends the transfer
                bytes.insert(bytes.end(), chunk.begin(), chunk.end());
                unreported += chunk.size();
                if (unreported >= kProgressStep) report_progress();
              }});
  // Reports the remainder that stayed below the step; it emits nothing if that is zero.
  report_progress();
  emit({{"event", "Finished"}});

  gate.throw_if_expired();
  // The signature covers the compressed archive as downloaded, so it is checked before any of it
  // is unpacked.
  verify_minisign(bytes, archive.signature, public_key);
  gate.throw_if_expired();
  const auto executable = extract_file_from_tar_gz(bytes, config_.archive_entry);
  // The gate commits from the hook, when the new file is fully written but not yet renamed, so an
  // exception from commit() leaves the old executable in place.
  replace_executable(config_.executable, executable, [&gate] { gate.commit(); });
}

void Updater::close(std::uint64_t rid) {
  std::lock_guard lock(mutex_);
  // Erasing an unknown id does nothing, so closing twice is harmless.
  pending_.erase(rid);
}

}  // namespace velka::updater
