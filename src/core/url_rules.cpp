/*
 * Decides what may leave the page: which URLs the opener takes, which link clicks go to the
 * browser, and which media requests are granted. The functions only judge their input; acting on
 * the answer is left to the caller.
 */
#include "velka/url_rules.h"

#include <glib.h>

#include <algorithm>
#include <array>

#include "velka/command_registry.h"
#include "velka/glib_ptr.h"

namespace velka {
namespace {

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace

std::optional<std::string> url_scheme(std::string_view url) {
  const std::string text(url);  // GLib wants a terminated string
  const char* scheme = g_uri_peek_scheme(text.c_str());
  if (!scheme) return std::nullopt;
  return std::string(scheme);
}

bool opener_permits(std::string_view url) {
  // Tested on the whole view before parsing, because c_str() ends at an embedded NUL for the
  // parser and would hide what follows.
  if (has_control_character(url)) return false;
  const std::string text(url);
  const GUriPtr parsed(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!parsed) return false;
  const char* host = g_uri_get_host(parsed.get());
  // A host can be absent, as in `https:relative`, or empty, so both the pointer and its first
  // character are tested.
  return g_ascii_strcasecmp(g_uri_get_scheme(parsed.get()), "https") == 0 && host && *host;
}

std::optional<std::string> opener_refusal(std::string_view url) {
  if (opener_permits(url)) return std::nullopt;
  return "opener: not allowed to open URL " + excerpt(url) + " (only https URLs with a host)";
}

bool link_click_goes_to_browser(const LinkClick& click) {
  if (!click.primary_button || click.super_key || click.alt) return false;
  // A plain click stays in the page; a new window, Control or Shift is what sends it to the
  // browser.
  if (!click.opens_new_window && !click.control && !click.shift) return false;
  static constexpr std::array<std::string_view, 4> schemes = {"http", "https", "mailto", "tel"};
  const auto scheme = url_scheme(click.url);
  return scheme && std::find(schemes.begin(), schemes.end(), *scheme) != schemes.end();
}

bool grants_media_request(const MediaRequest& request) {
  return request.from_packaged_page && request.audio && !request.video && !request.display;
}

}  // namespace velka
