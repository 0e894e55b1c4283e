#include "velka/url_rules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace velka {
namespace {

std::string lowercase_scheme(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

}  // namespace

bool opener_permits(std::string_view url) {
  return lowercase_scheme(url) == "https" && url.substr(5, 3) == "://" && url.size() > 8;
}

bool link_click_goes_to_browser(const LinkClick& click) {
  if (!click.primary_button || click.super_key || click.alt) return false;
  if (!click.opens_new_window && !click.control && !click.shift) return false;
  static constexpr std::array<std::string_view, 4> schemes = {"http", "https", "mailto", "tel"};
  const auto scheme = lowercase_scheme(click.url);
  return std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
}

bool grants_media_request(const MediaRequest& request) {
  return request.from_packaged_page && request.audio && !request.video && !request.display;
}

}  // namespace velka
