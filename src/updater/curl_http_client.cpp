/*
 * Downloads one https URL and streams its body into the caller's sink. get() checks the URL before
 * connecting, then runs one blocking libcurl transfer, whose callback checks the status, announces
 * the length and passes on the chunks. Exceptions must not cross libcurl's C frames, so the
 * callback parks them in the Transfer and get() rethrows them after the transfer has stopped.
 */
#include "velka/updater/curl_http_client.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "velka/owned.h"

namespace velka::updater {
namespace {

// State that get() shares with the callback. It refers to the caller's url and sink without
// copying them, so it must not outlive the get() call.
struct Transfer {
  CURL* curl;
  const std::string& url;
  const BodySink& sink;
  bool started = false;
  std::exception_ptr sink_error;
};

// Uses libcurl's own URL parser, so the check and the transfer read the URL alike. A URL without a
// readable host gives an empty string.
std::string host_of(const std::string& url) {
  Owned<CURLU, curl_url_cleanup> parsed(curl_url());
  char* scheme = nullptr;
  char* host = nullptr;
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
      curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) {
    throw HttpError("not a valid URL: " + url);
  }
  // Copied first, because the text belongs to the caller and is freed before the scheme check can
  // throw.
  const std::string scheme_text = scheme;
  curl_free(scheme);
  if (scheme_text != "https") throw HttpError("refusing a non-https update URL: " + url);
  std::string host_text;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    host_text = host;
    curl_free(host);
  }
  return host_text;
}

// Once the headers are in: refuses a failure status before any body is
// taken, then reports the announced length.
void start_once(Transfer& transfer) {
  if (transfer.started) return;
  transfer.started = true;
  long status = 0;
  curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    throw HttpError("request to " + transfer.url + " failed with HTTP status " + std::to_string(status));
  }
  // Stays -1 when the server announces no length, which reaches the sink as nullopt; 0 is a real
  // length.
  curl_off_t length = -1;
  curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (transfer.sink.started) {
    transfer.sink.started(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                      : std::nullopt);
  }
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* raw) {
  auto& transfer = *static_cast<Transfer*>(raw);
  try {
    start_once(transfer);
    if (transfer.sink.chunk) {
      transfer.sink.chunk({reinterpret_cast<const std::uint8_t*>(data), size * count});
    }
  } catch (...) {
    transfer.sink_error = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
  // libcurl treats a count other than the one it offered as a failed write.
  return size * count;
}

}  // namespace

CurlHttpClient::CurlHttpClient(std::string dev_certificate) : dev_certificate_(std::move(dev_certificate)) {
  // One flag for the whole process: further clients reuse the first one's global set-up.
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void CurlHttpClient::get(const std::string& url, std::chrono::milliseconds timeout, const BodySink& sink) {
  const std::string host = host_of(url);
  Owned<CURL, curl_easy_cleanup> curl(curl_easy_init());
  if (!curl) throw HttpError("the HTTP client could not start");
  Transfer transfer{curl.get(), url, sink};
  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https");
  // host_of sees only the first URL, so redirects need their own limit to https.
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 10L);
  // Keeps libcurl from using signals for time-outs, which do not suit a program with several
  // threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  // Covers the whole transfer including redirects; libcurl takes 0 as no limit.
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(curl.get(), CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
  // The host is compared as text, so "localhost" does not select the development certificate.
  if (!dev_certificate_.empty() && host == "127.0.0.1") {
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, dev_certificate_.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CAPATH, nullptr);
  }

  const CURLcode result = curl_easy_perform(curl.get());
  // Comes before the result check, which would report only a generic write error instead of the
  // sink's own exception.
  if (transfer.sink_error) std::rethrow_exception(transfer.sink_error);
  if (result != CURLE_OK) {
    throw HttpError("request to " + url + " failed: " + (error_text[0] ? error_text : curl_easy_strerror(result)));
  }
  // Without a body the callback never ran, so a bare 404 is refused here.
  start_once(transfer);  // an empty body still starts
}

}  // namespace velka::updater
