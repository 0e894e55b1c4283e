/*
 * Checks the rules for URLs, link clicks and media requests, mostly with tables of inputs and
 * expected decisions. The opener's two functions share one table, so a refusal must appear exactly
 * when permission is denied.
 */
#include "velka/url_rules.h"

#include <gtest/gtest.h>

namespace velka {
namespace {

TEST(UrlRules, OpenerTakesOnlyHttpsWithAHostAndNoControlCharacters) {
  struct Case {
    std::string url;
    bool permitted;
  };
  // The uppercase `HTTPS` passes because schemes ignore case. The last URL is joined from a
  // std::string, since a plain literal would end at the NUL and leave an address that is
  // permitted.
  const Case cases[] = {
      {"https://127.0.0.1:54321/auth/v1/authorize?provider=google", true},
      {"HTTPS://example.test/", true},
      {"https://example.test", true},
      {"http://example.test/", false},
      {"mailto:someone@example.test", false},
      {"file:///etc/passwd", false},
      {"https:relative", false},
      {"https:///no-host", false},
      {"https://", false},
      {"", false},
      {"https://example.test/a\nb", false},
      {"https://example.test/a\tb", false},
      {"https://example.test/a\x7f", false},
      {std::string("https://example.test/a") + '\0' + "b", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(opener_permits(c.url), c.permitted) << c.url;
    EXPECT_EQ(opener_refusal(c.url).has_value(), !c.permitted) << c.url;
  }
}

TEST(UrlRules, RefusalQuotesABoundedExcerpt) {
  const auto refusal = opener_refusal("http://" + std::string(100000, 'a'));
  ASSERT_TRUE(refusal);
  // The URL has 100007 characters, so the message stays below 400 only if the excerpt is cut, and
  // its beginning must still be readable.
  EXPECT_LT(refusal->size(), 400u);
  EXPECT_TRUE(refusal->starts_with("opener: not allowed to open URL http://aaa"));
}

TEST(UrlRules, SchemeIsReadOnceAndLowerCased) {
  EXPECT_EQ(url_scheme("NeloChat://auth/callback"), "nelochat");
  EXPECT_EQ(url_scheme("a+b-c.d:x"), "a+b-c.d");
  // A scheme needs a colon after it and a letter at its start, so these three give nothing.
  EXPECT_EQ(url_scheme("no scheme"), std::nullopt);
  EXPECT_EQ(url_scheme("1http://x"), std::nullopt);
  EXPECT_EQ(url_scheme(":x"), std::nullopt);
}

TEST(UrlRules, LinkClicksGoToTheBrowserOnlyWhenAskedFor) {
  struct Case {
    LinkClick click;
    bool expected;
  };
  // The flags after the URL begin with the primary button and end with Super and Alt. The three
  // between them are the ways to ask for the browser, and each passing case sets a different one.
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
  // The flags stand for audio, video, display and from_packaged_page, in that order. Audio asked
  // for together with video or display is refused as a whole, not cut down to audio.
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
