#include "velka/deep_links.h"

#include <algorithm>
#include <cctype>

namespace velka {
namespace {

bool has_scheme(std::string_view text, std::string_view scheme) {
  if (text.size() <= scheme.size() || text[scheme.size()] != ':') return false;
  return std::equal(scheme.begin(), scheme.end(), text.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

bool looks_like_url(std::string_view text) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

std::vector<std::string> scheme_urls_in(const std::vector<std::string>& args, std::string_view scheme) {
  std::vector<std::string> urls;
  for (const auto& arg : args) {
    if (has_scheme(arg, scheme)) urls.push_back(arg);
  }
  return urls;
}

bool is_url_list_payload(const nlohmann::json& payload) {
  return payload.is_array() && std::all_of(payload.begin(), payload.end(), [](const nlohmann::json& item) {
           return item.is_string() && looks_like_url(item.get_ref<const std::string&>());
         });
}

}  // namespace velka
