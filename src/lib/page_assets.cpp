#include "page_assets.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "velka/asset_lookup.h"

extern "C" {
extern const char velka_page_bundle_start[];
extern const char velka_page_bundle_end[];
}

namespace velka {
namespace {

constexpr const char* kResourceRoot = "/velka/page/";

GResource* page_resource() {
  static GResource* resource = [] {
    GBytes* data = g_bytes_new_static(velka_page_bundle_start,
                                      static_cast<gsize>(velka_page_bundle_end - velka_page_bundle_start));
    GError* error = nullptr;
    GResource* loaded = g_resource_new_from_data(data, &error);
    g_bytes_unref(data);
    if (!loaded) {
      g_printerr("[assets] packaged page is unreadable: %s\n", error ? error->message : "unknown error");
      g_clear_error(&error);
    }
    return loaded;
  }();
  return resource;
}

bool packaged_file_exists(const std::string& name) {
  GResource* resource = page_resource();
  if (!resource) return false;
  gsize size = 0;
  guint32 flags = 0;
  return g_resource_get_info(resource, (kResourceRoot + name).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &size, &flags,
                             nullptr);
}

void fail(WebKitURISchemeRequest* request, const char* text) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto name = resolve_asset(path ? path : "", packaged_file_exists);
  if (!name) return fail(request, "asset not found");

  GBytes* bytes =
      g_resource_lookup_data(page_resource(), (kResourceRoot + *name).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) return fail(request, "asset not found");
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  const std::string mime = mime_type_for(*name);

  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  // fetch() reads the type from the headers map; wasm streaming needs it.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "Content-Length", std::to_string(g_bytes_get_size(bytes)).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const std::string& scheme) {
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace velka
