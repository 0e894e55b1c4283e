#pragma once

#include <string>
#include <string_view>

namespace velka {

struct PolicySources {
  std::string_view page_scheme;  // the packaged page's own scheme, e.g. "velka"
  std::string_view backend_url;  // HTTPS and WebSocket connections go here
  std::string_view auth_url;     // the auth service
};

// The Content-Security-Policy of the packaged page: everything from the
// packaged scheme only (scripts may also compile WebAssembly), no frames, no
// objects, connections only to the page's scheme, the backend (https and its
// WebSocket) and the auth service. Styles may be inline; images may also be
// data: and blob: URLs, media blob: URLs. An empty or unparsable URL adds no
// source.
std::string content_security_policy(const PolicySources& sources);

}  // namespace velka
