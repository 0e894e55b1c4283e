#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace velka {

// Serves the page packed into the executable on the app's own URI scheme.
// The scheme is secure and CORS-enabled, so the page is a secure context.
// Every response carries `content_policy` as its Content-Security-Policy.
void register_page_scheme(WebKitWebContext* context, const std::string& scheme, std::string content_policy);

}  // namespace velka
