/*
 * Builds the Content-Security-Policy string for the page. Everything starts from 'none', resources
 * are opened to the page's own scheme, and connections also to the backend and auth origins. An
 * address without a usable origin adds nothing.
 */
#include "velka/content_policy.h"

#include <glib.h>

#include <optional>

#include "velka/glib_ptr.h"

namespace velka {
namespace {

struct Origin {
  std::string scheme;
  std::string host_and_port;
};

std::optional<Origin> origin_of(std::string_view url) {
  const std::string text(url);
  const GUriPtr parsed(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!parsed || !g_uri_get_host(parsed.get()) || !*g_uri_get_host(parsed.get())) return std::nullopt;
  std::string host_and_port = g_uri_get_host(parsed.get());
  // GLib returns an IPv6 host without its brackets; they are put back so the port's colon stays
  // distinct.
  if (host_and_port.find(':') != std::string::npos) host_and_port = "[" + host_and_port + "]";
  // GLib reports -1 when the URL names no port.
  if (g_uri_get_port(parsed.get()) > 0) host_and_port += ":" + std::to_string(g_uri_get_port(parsed.get()));
  return Origin{g_uri_get_scheme(parsed.get()), std::move(host_and_port)};
}

std::string websocket_scheme(const std::string& scheme) { return scheme == "https" ? "wss" : "ws"; }

}  // namespace

std::string content_security_policy(const PolicySources& sources) {
  const std::string self = std::string(sources.page_scheme) + ":";
  std::string connect = self;
  if (const auto backend = origin_of(sources.backend_url)) {
    connect += " " + backend->scheme + "://" + backend->host_and_port;
    connect += " " + websocket_scheme(backend->scheme) + "://" + backend->host_and_port;
  }
  if (const auto auth = origin_of(sources.auth_url)) connect += " " + auth->scheme + "://" + auth->host_and_port;
  return "default-src 'none'; script-src " + self + " 'wasm-unsafe-eval'; worker-src " + self + "; style-src " + self +
         " 'unsafe-inline'; img-src " + self + " data: blob:; media-src " + self + " blob:; font-src " + self +
         " data:; connect-src " + connect +
         "; frame-src 'none'; child-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";
}

}  // namespace velka
