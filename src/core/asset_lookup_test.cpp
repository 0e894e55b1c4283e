/*
 * Checks which bundled file a request path resolves to and which content type a file name gets.
 * Lambdas stand in for the real file set, so each test decides which names exist.
 */
#include "velka/asset_lookup.h"

#include <gtest/gtest.h>

#include <set>

namespace velka {
namespace {

TEST(AssetLookup, FollowsTheFourLookupsAfterTrimmingAndDecoding) {
  const std::set<std::string> files = {
      "index.html", "assets/app.js", "about.html", "docs/index.html", "live2d/haru/haru model.json", "vad/ort.wasm"};
  auto exists = [&](const std::string& name) { return files.contains(name); };
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"/", "index.html"},
      {"", "index.html"},
      {"/index.html", "index.html"},
      {"/settings", "index.html"},
      {"/settings/", "index.html"},
      {"/assets/app.js", "assets/app.js"},
      {"/about", "about.html"},
      {"/docs/", "docs/index.html"},
      {"/live2d/haru/haru%20model.json", "live2d/haru/haru model.json"},
      {"/vad/ort.wasm", "vad/ort.wasm"},
      {"/bad%zzescape", "index.html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_asset(c.path, exists), std::optional<std::string>(c.expected)) << c.path;
  }
}

TEST(AssetLookup, FailsOnlyWithoutIndex) {
  // One name does exist here, so a direct hit still works while the fallback has no index.html to
  // return.
  auto nothing = [](const std::string& name) { return name == "assets/app.js"; };
  EXPECT_EQ(resolve_asset("/assets/app.js", nothing), "assets/app.js");
  EXPECT_EQ(resolve_asset("/", nothing), std::nullopt);
  EXPECT_EQ(resolve_asset("/settings", nothing), std::nullopt);
}

TEST(AssetLookup, RefusesADecodedNul) {
  // Every name exists for this predicate, so nullopt can only come from the refused NUL.
  auto all = [](const std::string&) { return true; };
  EXPECT_EQ(resolve_asset("/index.html%00.js", all), std::nullopt);
  EXPECT_EQ(resolve_asset("/%00", all), std::nullopt);
  // "%25" decodes to a percent sign and leaves a literal "%00" in the name. A second decoding pass
  // would turn that into a NUL.
  EXPECT_EQ(resolve_asset("/index.html%2500.js", all), "index.html%00.js");
}

TEST(AssetLookup, MimeTypesByName) {
  EXPECT_EQ(mime_type_for("index.html"), "text/html");
  EXPECT_EQ(mime_type_for("assets/index-abc.js"), "text/javascript");
  EXPECT_EQ(mime_type_for("vad/ort-wasm-simd-threaded.mjs"), "text/javascript");
  EXPECT_EQ(mime_type_for("vad/ort-wasm-simd-threaded.wasm"), "application/wasm");
  EXPECT_EQ(mime_type_for("assets/index.css"), "text/css");
  EXPECT_EQ(mime_type_for("live2d/haru/haru.model3.json"), "application/json");
  EXPECT_EQ(mime_type_for("live2d/haru/haru.moc3"), "application/octet-stream");
}

}  // namespace
}  // namespace velka
