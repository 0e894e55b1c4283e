/*
 * Compares the policy with a full known answer and then checks what odd or empty addresses leave
 * in connect-src.
 */
#include "velka/content_policy.h"

#include <gtest/gtest.h>

namespace velka {
namespace {

TEST(ContentPolicy, KnownAnswerForTheDevstackAddresses) {
  EXPECT_EQ(
      content_security_policy(
          {.page_scheme = "velka", .backend_url = "https://127.0.0.1:8787/", .auth_url = "https://127.0.0.1:54321"}),
      "default-src 'none'; script-src velka: 'wasm-unsafe-eval'; worker-src velka:; "
      "style-src velka: 'unsafe-inline'; img-src velka: data: blob:; media-src velka: blob:; "
      "font-src velka: data:; "
      "connect-src velka: https://127.0.0.1:8787 wss://127.0.0.1:8787 https://127.0.0.1:54321; "
      "frame-src 'none'; child-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'");
}

TEST(ContentPolicy, ConnectionsGoOnlyToOriginsThatParse) {
  // The empty backend adds no source, and the auth path is cut off, so its semicolon cannot end
  // the directive early.
  const auto policy =
      content_security_policy({.page_scheme = "velka", .backend_url = "", .auth_url = "https://auth.example.test/x;y"});
  EXPECT_NE(policy.find("connect-src velka: https://auth.example.test; "), std::string::npos) << policy;
  // The backend text does not parse as a URL, so its "script-src *" is dropped, while the IPv6
  // auth address keeps its brackets and port.
  const auto odd = content_security_policy(
      {.page_scheme = "velka", .backend_url = "not a url; script-src *", .auth_url = "https://[::1]:9/"});
  EXPECT_NE(odd.find("connect-src velka: https://[::1]:9; "), std::string::npos) << odd;
}

}  // namespace
}  // namespace velka
