/*
 * Loads the certificate file named at build time, if there is one, and adds it to the web context
 * as an exception for one host.
 */
#include "dev_tls.h"

#include <string>

#include "velka/build_config.h"
#include "velka/glib_ptr.h"
#include "velka/log.h"

namespace velka {

void trust_devstack_certificate(WebKitWebContext* context) {
  if (build::dev_tls_cert.empty()) return;
  const std::string path(build::dev_tls_cert);
  GError* raw_error = nullptr;
  const GObjectPtr<GTlsCertificate> certificate(g_tls_certificate_new_from_file(path.c_str(), &raw_error));
  const GErrorPtr error(raw_error);
  // A file that is missing or malformed is only logged; the context then keeps its usual
  // certificate checks.
  if (!certificate) {
    log_line("[devstack] certificate " + path + " not loaded: " + (error ? error->message : "unknown error"));
    return;
  }
  webkit_web_context_allow_tls_certificate_for_host(context, certificate.get(), "127.0.0.1");
}

}  // namespace velka
