#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace velka::updater {

// A failed request; what() is the text for the caller.
class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a GET delivers as it goes: the announced length (nullopt when the
// server did not send one) once the headers are in, then the body in chunks.
struct BodySink {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::span<const std::uint8_t> chunk)> chunk;
};

// HTTPS GETs for the updater. Implementations throw HttpError on a network
// failure, the time-out, or a status outside 200-299.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual void get(const std::string& url, std::chrono::milliseconds timeout, const BodySink& sink) = 0;
};

}  // namespace velka::updater
