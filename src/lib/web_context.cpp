#include "web_context.h"

#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "velka/glib_ptr.h"
#include "velka/log.h"

namespace velka {

namespace {

std::string private_dir(const char* base, const std::string& app_id) {
  std::string path = (std::filesystem::path(base) / app_id).string();
  // A failure is reported but does not stop the start-up.
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) {
    log_line("[webview] cannot create " + path + ": " + std::strerror(errno));
  }
  return path;
}

}  // namespace

WebKitWebContext* create_persistent_web_context(const std::string& app_id) {
  const std::string data = private_dir(g_get_user_data_dir(), app_id);
  const std::string cache = private_dir(g_get_user_cache_dir(), app_id);
  const GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager.get());
  // One page that never navigates: no back-forward pages, and a memory cache
  // so small that a replaced model's decoded textures leave with it.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

}  // namespace velka
