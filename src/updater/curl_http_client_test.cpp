/*
 * Checks that get() turns away URLs by their syntax or scheme alone, so no server is needed.
 */
#include "velka/updater/curl_http_client.h"

#include <gtest/gtest.h>

namespace velka::updater {
namespace {

TEST(CurlHttpClient, RefusesAnythingButHttpsBeforeConnecting) {
  CurlHttpClient client("");
  for (const char* url : {"http://127.0.0.1:9/latest.json", "file:///etc/passwd", "ftp://127.0.0.1/x", "no url"}) {
    try {
      client.get(url, std::chrono::milliseconds(1000), BodySink{});
      ADD_FAILURE() << url << " was fetched";
    } catch (const HttpError& e) {
      // Unparsable text fails before its scheme is compared, hence two messages; another one, such
      // as a failed connection, would mean a transfer was tried.
      EXPECT_TRUE(std::string(e.what()).starts_with("refusing a non-https update URL") ||
                  std::string(e.what()).starts_with("not a valid URL"))
          << e.what();
    }
  }
}

}  // namespace
}  // namespace velka::updater
