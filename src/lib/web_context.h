#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace velka {

// A web context whose website data (local storage among it) survives a
// restart like a browser profile: data under $XDG_DATA_HOME/<app_id>/, cache
// under $XDG_CACHE_HOME/<app_id>/, each created 0700 if missing; its memory
// cache kept minimal. Returns a new reference that the caller releases.
WebKitWebContext* create_persistent_web_context(const std::string& app_id);

}  // namespace velka
