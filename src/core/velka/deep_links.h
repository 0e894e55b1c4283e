#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace velka {

// Launch arguments that are URLs of our scheme, in order.
std::vector<std::string> scheme_urls_in(const std::vector<std::string>& args, std::string_view scheme);

// True for a deep-link event payload: a JSON array of URL strings.
bool is_url_list_payload(const nlohmann::json& payload);

}  // namespace velka
