/*
 * Parses semantic versions and puts them in a total order, which decides whether one release is
 * newer than another. parse_version cuts the text from the right, build metadata first, then
 * pre-release, and checks each piece with the helpers, giving nullopt at the first bad one.
 * compare_versions goes through the parts from most to least significant and stops at the first
 * difference.
 */
#include "velka/updater/version.h"

#include <algorithm>
#include <charconv>
#include <compare>

namespace velka::updater {
namespace {

bool is_numeric(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

std::optional<std::uint64_t> parse_number(std::string_view text) {
  // "0" is accepted and "01" is not. from_chars below also reports overflow, so
  // 18446744073709551616 gives nullopt instead of a wrapped value.
  if (!is_numeric(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Keeps empty parts, so "a..b" gives "a", "", "b" and "" gives one empty part. The callers rely on
// this to refuse stray dots. The parts are views into text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::optional<std::vector<std::string>> parse_identifiers(std::string_view text, bool numbers_without_leading_zero) {
  std::vector<std::string> identifiers;
  for (auto part : split(text, '.')) {
    if (!is_identifier(part)) return std::nullopt;
    // Applies to pre-releases only: "-01" is refused, while "+01" is valid build metadata.
    if (numbers_without_leading_zero && is_numeric(part) && !parse_number(part)) return std::nullopt;
    identifiers.emplace_back(part);
  }
  return identifiers;
}

// Numeric identifiers compare numerically and rank below alphanumeric ones;
// a shorter list ranks below a longer one that starts with it.
std::strong_ordering compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool a_numeric = is_numeric(a[i]);
    const bool b_numeric = is_numeric(b[i]);
    if (a_numeric && b_numeric) {
      // Without leading zeros the longer number is the larger, so "2" ranks below "10" by length
      // alone. Equal lengths then compare correctly as text, with no conversion to an integer.
      if (a[i].size() != b[i].size()) return a[i].size() <=> b[i].size();
      if (auto order = a[i] <=> b[i]; std::is_neq(order)) return order;
    } else if (a_numeric != b_numeric) {
      return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto order = a[i] <=> b[i]; std::is_neq(order)) {
      return order;
    }
  }
  return a.size() <=> b.size();
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  Version version;
  // Build metadata has to go first because it may contain '-': in "1.0.0+a-b" a search for the
  // dash first would cut inside it. A second '+' stays in the build text and is refused as an
  // identifier character.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    auto build = parse_identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    version.build = std::move(*build);
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    auto prerelease = parse_identifiers(text.substr(dash + 1), true);
    if (!prerelease) return std::nullopt;
    version.prerelease = std::move(*prerelease);
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  const auto major = parse_number(core[0]);
  const auto minor = parse_number(core[1]);
  const auto patch = parse_number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
  if (auto order = a.major <=> b.major; std::is_neq(order)) return order;
  if (auto order = a.minor <=> b.minor; std::is_neq(order)) return order;
  if (auto order = a.patch <=> b.patch; std::is_neq(order)) return order;
  // Handled apart because compare_identifiers would rank the empty list lowest, putting 0.1.3
  // below 0.1.3-rc.1.
  if (a.prerelease.empty() != b.prerelease.empty()) {
    return a.prerelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (auto order = compare_identifiers(a.prerelease, b.prerelease); std::is_neq(order)) return order;
  // Here an empty list does rank lowest, so 1.0.0 is below 1.0.0+build.1. The result is equal only
  // when every part matches.
  return compare_identifiers(a.build, b.build);
}

}  // namespace velka::updater
