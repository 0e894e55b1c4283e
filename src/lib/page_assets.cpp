/*
 * Answers WebKit's requests on the app's scheme from a GResource bundle linked into the
 * executable. register_page_scheme() installs serve() with the policy text as its user data. For
 * each request serve() resolves the path to a file name, looks up its bytes and replies with them
 * and the headers, or with a not-found error when either step yields nothing.
 */
#include "page_assets.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <memory>

#include "velka/asset_lookup.h"
#include "velka/glib_ptr.h"
#include "velka/log.h"

extern "C" {
// Only the addresses of these two symbols count: end minus start is the size of the bundle.
extern const char velka_page_bundle_start[];
extern const char velka_page_bundle_end[];
}

namespace velka {
namespace {

constexpr const char* kResourceRoot = "/velka/page/";

GResource* page_resource() {
  // The initializer runs once, at first use. A bundle that cannot be read is therefore logged
  // once, and null stays the result for the rest of the process.
  static GResource* resource = [] {
    const GBytesPtr data(g_bytes_new_static(velka_page_bundle_start,
                                            static_cast<gsize>(velka_page_bundle_end - velka_page_bundle_start)));
    GError* raw_error = nullptr;
    GResource* loaded = g_resource_new_from_data(data.get(), &raw_error);
    const GErrorPtr error(raw_error);
    if (!loaded)
      log_line(std::string("[assets] packaged page is unreadable: ") + (error ? error->message : "unknown error"));
    return loaded;
  }();
  return resource;
}

bool packaged_file_exists(const std::string& name) {
  GResource* resource = page_resource();
  // A bundle that failed to load counts as holding no files.
  if (!resource) return false;
  gsize size = 0;
  guint32 flags = 0;
  return g_resource_get_info(resource, (kResourceRoot + name).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &size, &flags,
                             nullptr);
}

void fail(WebKitURISchemeRequest* request, const char* text) {
  const GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void serve(WebKitURISchemeRequest* request, gpointer raw_policy) {
  const auto& content_policy = *static_cast<const std::string*>(raw_policy);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto name = resolve_asset(path ? path : "", packaged_file_exists);
  if (!name) return fail(request, "asset not found");

  const GBytesPtr bytes(
      g_resource_lookup_data(page_resource(), (kResourceRoot + *name).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
  if (!bytes) return fail(request, "asset not found");
  // The stream holds its own reference to the bytes, so WebKit can go on reading after serve() has
  // returned and dropped this one.
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  const std::string mime = mime_type_for(*name);

  const GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  // fetch() reads the type from the headers map; wasm streaming needs it.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "Content-Length", std::to_string(g_bytes_get_size(bytes.get())).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", content_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const std::string& scheme, std::string content_policy) {
  // The policy must outlive this call, because serve() reads it at each request. It moves to the
  // heap, and release() hands it to WebKit, which deletes it through the callback below.
  auto policy = std::make_unique<std::string>(std::move(content_policy));
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, policy.release(),
                                         [](gpointer raw) { delete static_cast<std::string*>(raw); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace velka
