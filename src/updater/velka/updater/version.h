#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velka::updater {

// A semantic version: MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD].
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers
  std::vector<std::string> build;
};

// The version, or nullopt when `text` is not a semantic version (leading
// zeros in numbers, empty identifiers, characters outside [0-9A-Za-z-]).
std::optional<Version> parse_version(std::string_view text);

// Major, minor and patch numerically; then the pre-release (none ranks above
// any); then build metadata (none ranks below any), identifiers compared as
// pre-release identifiers are.
std::strong_ordering compare_versions(const Version& a, const Version& b);

}  // namespace velka::updater
