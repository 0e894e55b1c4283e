#include "web_context.h"

#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "velka/glib_ptr.h"
#include "velka/log.h"
#include "velka/running_executable.h"
#include "velka/web_extensions_dir.h"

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

// The extension keeps the page's garbage from piling up; the app runs without
// it, only with more memory.
void load_web_extension(WebKitWebContext* context) {
  std::optional<std::filesystem::path> dir;
  try {
    dir = find_web_extensions_dir(running_executable_path());
  } catch (const std::filesystem::filesystem_error& e) {
    log_line(std::string("[webview] cannot look for the web extension: ") + e.what());
    return;
  }
  if (!dir) {
    log_line(
        "[webview] no web extension beside the executable or under its prefix; the page's memory is left to its "
        "own collector");
    return;
  }
  webkit_web_context_set_web_extensions_directory(context, dir->c_str());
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
  load_web_extension(context);
  return context;
}

}  // namespace velka
