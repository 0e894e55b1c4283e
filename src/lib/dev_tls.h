#pragma once

#include <webkit2/webkit2.h>

namespace velka {

// Builds made for the local devstack trust its certificate for 127.0.0.1.
// A product build names no certificate and trusts nothing extra.
void trust_devstack_certificate(WebKitWebContext* context);

}  // namespace velka
