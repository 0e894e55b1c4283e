#include "velka/url_rules.h"

#include <gtest/gtest.h>

namespace velka {
namespace {

TEST(UrlRules, OpenerTakesOnlyHttps) {
  EXPECT_TRUE(opener_permits("https://127.0.0.1:54321/auth/v1/authorize?provider=google"));
  EXPECT_TRUE(opener_permits("HTTPS://example.test/"));
  EXPECT_FALSE(opener_permits("http://example.test/"));
  EXPECT_FALSE(opener_permits("mailto:someone@example.test"));
  EXPECT_FALSE(opener_permits("file:///etc/passwd"));
  EXPECT_FALSE(opener_permits("https:relative"));
  EXPECT_FALSE(opener_permits("https://"));
  EXPECT_FALSE(opener_permits(""));
}

TEST(UrlRules, LinkClicksGoToTheBrowserOnlyWhenAskedFor) {
  struct Case {
    LinkClick click;
    bool expected;
  };
  const Case cases[] = {
      {{"https://a.test", true, true, false, false, false, false}, true},
      {{"mailto:x@a.test", true, false, true, false, false, false}, true},
      {{"tel:123", true, false, false, true, false, false}, true},
      {{"https://a.test", true, false, false, false, false, false}, false},  // plain click
      {{"https://a.test", false, true, false, false, false, false}, false},  // middle button
      {{"https://a.test", true, true, false, false, true, false}, false},    // with Super
      {{"https://a.test", true, true, false, false, false, true}, false},    // with Alt
      {{"ftp://a.test", true, true, false, false, false, false}, false},
      {{"javascript:alert(1)", true, true, false, false, false, false}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(link_click_goes_to_browser(c.click), c.expected) << c.click.url;
}

TEST(UrlRules, OnlyThePackagedPageGetsTheMicrophoneAndNothingElse) {
  struct Case {
    const char* name;
    MediaRequest request;
    bool expected;
  };
  const Case cases[] = {
      {"microphone, packaged page", {true, false, false, true}, true},
      {"microphone, another page", {true, false, false, false}, false},
      {"camera", {false, true, false, true}, false},
      {"microphone and camera", {true, true, false, true}, false},
      {"screen capture", {false, false, true, true}, false},
      {"screen capture with its sound", {true, false, true, true}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(grants_media_request(c.request), c.expected) << c.name;
}

}  // namespace
}  // namespace velka
