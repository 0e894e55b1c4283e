/*
 * Picks the URLs of one scheme out of launch arguments and checks that a JSON payload is a list of
 * URLs.
 */
#include "velka/deep_links.h"

#include <algorithm>

#include "velka/url_rules.h"

namespace velka {

std::vector<std::string> scheme_urls_in(const std::vector<std::string>& args, std::string_view scheme) {
  std::vector<std::string> urls;
  for (const auto& arg : args) {
    if (url_scheme(arg) == scheme) urls.push_back(arg);
  }
  return urls;
}

bool is_url_list_payload(const nlohmann::json& payload) {
  // An empty array passes, since all_of holds for no items.
  return payload.is_array() && std::all_of(payload.begin(), payload.end(), [](const nlohmann::json& item) {
           return item.is_string() && url_scheme(item.get_ref<const std::string&>()).has_value();
         });
}

}  // namespace velka
