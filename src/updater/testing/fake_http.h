/*
 * An in-memory HTTP client for tests: it looks the URL up in a map and feeds the stored body to
 * the sink in pieces, announcing the length first. An unregistered URL throws the 404 error.
 */
#pragma once

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "velka/updater/http_client.h"

namespace velka::updater::testing {

// Serves fixed bodies per URL, in chunks, with or without a length.
class FakeHttp : public HttpClient {
 public:
  struct Response {
    std::vector<std::uint8_t> body;
    std::optional<std::uint64_t> content_length;
    std::size_t chunk_size = 100000;
  };
  std::map<std::string, Response> responses;
  std::vector<std::chrono::milliseconds> timeouts;

  void serve_json(const std::string& url, const nlohmann::json& body) {
    const auto text = body.dump();
    responses[url] = {{text.begin(), text.end()}, text.size()};
  }

  void get(const std::string& url, std::chrono::milliseconds timeout, const BodySink& sink) override {
    // Recorded before the lookup, so a request that fails is counted too.
    timeouts.push_back(timeout);
    auto it = responses.find(url);
    if (it == responses.end()) throw HttpError("request to " + url + " failed with HTTP status 404");
    const auto& response = it->second;
    if (sink.started) sink.started(response.content_length);
    std::span<const std::uint8_t> rest = response.body;
    // With the default chunk size a body of 250000 bytes arrives as 100000, 100000 and 50000; an
    // empty body makes no chunk call. The chunk size must be above zero for the loop to advance.
    while (!rest.empty()) {
      const auto size = std::min(rest.size(), response.chunk_size);
      sink.chunk(rest.first(size));
      rest = rest.subspan(size);
    }
  }
};

}  // namespace velka::updater::testing
