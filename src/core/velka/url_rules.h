#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velka {

// The scheme of an absolute URL, lower-cased; nullopt when the text does not
// start with a valid scheme and a colon. The one place that reads schemes.
std::optional<std::string> url_scheme(std::string_view url);

// The page may open only https URLs with a host and without control
// characters in the browser.
bool opener_permits(std::string_view url);

// The error text for a URL the opener refuses (quoting a bounded excerpt of
// it), or nullopt when `opener_permits` holds.
std::optional<std::string> opener_refusal(std::string_view url);

struct LinkClick {
  std::string_view url;
  bool primary_button;
  bool opens_new_window;  // target="_blank"
  bool control;
  bool shift;
  bool super_key;  // Command on other desktops
  bool alt;        // Option on other desktops
};

// A link click the page left unhandled goes to the browser when it asks for
// a new window or carries Control/Shift, for web, mail and phone links.
bool link_click_goes_to_browser(const LinkClick& click);

struct MediaRequest {
  bool audio;
  bool video;
  bool display;             // screen or window capture
  bool from_packaged_page;  // the web view shows the app's own page
};

// Only the packaged page may open the microphone, and nothing else.
bool grants_media_request(const MediaRequest& request);

}  // namespace velka
