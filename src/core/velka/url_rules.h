#pragma once

#include <string_view>

namespace velka {

// The page may open only https URLs in the browser.
bool opener_permits(std::string_view url);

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
