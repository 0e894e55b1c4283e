/*
 * Covers the scheme filter for launch arguments and the shape check for URL payloads.
 */
#include "velka/deep_links.h"

#include <gtest/gtest.h>

namespace velka {
namespace {

TEST(DeepLinks, PicksOurSchemeFromLaunchArguments) {
  // Scheme matching ignores case but returns the argument as written. The bare word "nelochat" is
  // no URL, and "nelochatty" is a different scheme.
  const std::vector<std::string> args = {"--automation",   "nelochat://auth/callback?code=abc",
                                         "https://x.test", "NeloChat://other/x",
                                         "nelochat",       "nelochatty://x"};
  EXPECT_EQ(scheme_urls_in(args, "nelochat"),
            (std::vector<std::string>{"nelochat://auth/callback?code=abc", "NeloChat://other/x"}));
}

TEST(DeepLinks, PayloadMustBeAnArrayOfUrls) {
  using nlohmann::json;
  EXPECT_TRUE(is_url_list_payload(json::array()));
  EXPECT_TRUE(is_url_list_payload(json{"nelochat://auth/callback", "https://a.test/x"}));
  EXPECT_FALSE(is_url_list_payload(json("nelochat://auth/callback")));
  EXPECT_FALSE(is_url_list_payload(json{{"url", "nelochat://auth"}}));
  EXPECT_FALSE(is_url_list_payload(json{"nelochat://auth", 3}));
  // Braces around one string build a one-element array, so the item is what fails here, not the
  // shape.
  EXPECT_FALSE(is_url_list_payload(json{"not a url"}));
}

}  // namespace
}  // namespace velka
