#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "velka/updater/version.h"

namespace velka::updater {

// An update check or installation that failed; what() is the text for the caller.
class UpdateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where one platform's archive lives and its minisign signature (Base64).
struct ReleaseArchive {
  std::string url;
  std::string signature;
};

// The manifest's release: `version` (or `name`), `notes`, `pub_date`.
struct ManifestRelease {
  std::string version_text;
  Version version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
};

// Throws UpdateError when the manifest is not an object or its version is
// missing or not a semantic version.
ManifestRelease read_manifest_release(const nlohmann::json& manifest);

// The archive for `target` from `platforms`, or the top-level `url` and
// `signature` when `platforms` is absent. Throws UpdateError when there is none.
ReleaseArchive read_manifest_archive(const nlohmann::json& manifest, std::string_view target);

}  // namespace velka::updater
