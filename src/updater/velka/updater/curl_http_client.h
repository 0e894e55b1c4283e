#pragma once

#include <string>

#include "velka/updater/http_client.h"

namespace velka::updater {

// libcurl, https only. `dev_certificate` (a PEM file; empty in product
// builds) is the only certificate trusted for 127.0.0.1, as in the web view;
// every other host is checked against the system's CAs.
class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(std::string dev_certificate);
  void get(const std::string& url, std::chrono::milliseconds timeout, const BodySink& sink) override;

 private:
  std::string dev_certificate_;
};

}  // namespace velka::updater
