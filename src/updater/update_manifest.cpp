/*
 * Turns an update manifest, already parsed as JSON, into a release description and, separately,
 * the archive for one platform. The two readers are independent, so a caller can look at the
 * version without needing an entry for its platform. Missing required fields and fields of the
 * wrong type raise an UpdateError.
 */
#include "velka/updater/update_manifest.h"

namespace velka::updater {
namespace {

// An absent key and an explicit null both count as no value; a value of another type is an error
// instead of being ignored.
std::optional<std::string> optional_text(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw UpdateError(std::string("the update manifest's `") + key + "` is not a string");
  return it->get<std::string>();
}

// Both fields are needed, so one without the other yields nothing and the caller words the error.
std::optional<ReleaseArchive> archive_in(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  auto url = optional_text(object, "url");
  auto signature = optional_text(object, "signature");
  if (!url || !signature) return std::nullopt;
  return ReleaseArchive{std::move(*url), std::move(*signature)};
}

}  // namespace

ManifestRelease read_manifest_release(const nlohmann::json& manifest) {
  if (!manifest.is_object()) throw UpdateError("the update manifest is not a JSON object");
  auto version_text = optional_text(manifest, "version");
  // `name` is consulted only when `version` is absent or null; an unparsable `version` fails
  // without trying it.
  if (!version_text) version_text = optional_text(manifest, "name");
  if (!version_text) throw UpdateError("the update manifest has no `version`");
  auto version = parse_version(*version_text);
  if (!version) throw UpdateError("the update manifest's version " + *version_text + " is not a semantic version");
  return ManifestRelease{*version_text, std::move(*version), optional_text(manifest, "notes"),
                         optional_text(manifest, "pub_date")};
}

ReleaseArchive read_manifest_archive(const nlohmann::json& manifest, std::string_view target) {
  const std::string name(target);
  // A non-null `platforms` decides the outcome alone: a top-level `url` and `signature` are not
  // used as a fallback for a platform it lacks. With `platforms` absent or null, the top-level
  // pair serves whichever target was asked for.
  if (auto platforms = manifest.find("platforms"); platforms != manifest.end() && !platforms->is_null()) {
    if (!platforms->is_object()) throw UpdateError("the update manifest's `platforms` is not an object");
    auto entry = platforms->find(name);
    if (entry == platforms->end()) throw UpdateError("the update manifest has no entry for the platform " + name);
    if (auto archive = archive_in(*entry)) return *archive;
    throw UpdateError("the update manifest's entry for " + name + " lacks `url` or `signature`");
  }
  if (auto archive = archive_in(manifest)) return *archive;
  throw UpdateError("the update manifest has neither `platforms` nor `url` and `signature`");
}

}  // namespace velka::updater
