// Keeps the page's garbage from piling up. The avatar's animation makes about
// 3 MiB of short-lived objects a second, and the engine collects them only
// once 32 to 90 MiB have built up: a saw tooth that tops an idle window's
// memory by up to that much. A young-generation collection every 2 s costs
// a few milliseconds. And velkaReleaseMemory() lets the page ask for a full
// collection once it has dropped something large (the voice engine, a
// replaced character), which the engine would otherwise leave for minutes.
#include <JavaScriptCore/JavaScript.h>
#include <dlfcn.h>
#include <webkit2/webkit-web-extension.h>

#include <string>

#include "velka/glib_ptr.h"
#include "velka/log.h"

namespace {

constexpr guint kYoungCollectionPeriodS = 2;
// Lets the page's own teardown (audio graphs closing, workers ending) finish first.
constexpr guint kRequestedCollectionDelayMs = 2000;
constexpr char kFunctionName[] = "velkaReleaseMemory";

using CollectFn = void (*)(JSContextRef);

// JavaScriptCore exports its synchronous collections without declaring them
// in its public headers; a WebKit without them leaves the page to its own collector.
struct Collectors {
  CollectFn young = reinterpret_cast<CollectFn>(dlsym(RTLD_DEFAULT, "JSSynchronousEdenCollectForDebugging"));
  CollectFn full = reinterpret_cast<CollectFn>(dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"));
};

const Collectors& collectors() {
  static const Collectors found;
  return found;
}

WebKitWebPage* page = nullptr;  // weak: cleared when WebKit drops the page
guint requested = 0;

// The main frame's context; every context of the page's thread shares one heap.
JSGlobalContextRef page_context() {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  return webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
}

gboolean collect_young(gpointer) {
  if (page) collectors().young(page_context());
  return G_SOURCE_CONTINUE;
}

gboolean collect_requested(gpointer) {
  requested = 0;
  if (!page) return G_SOURCE_REMOVE;
  const gint64 started = g_get_monotonic_time();
  collectors().full(page_context());
  const gint64 took_ms = (g_get_monotonic_time() - started) / 1000;
  velka::log_line("[webview] the page's memory was collected on its request (" + std::to_string(took_ms) + " ms)");
  return G_SOURCE_REMOVE;
}

// Requests that come while one is pending share its collection.
void request_collection(gpointer) {
  if (requested == 0) requested = g_timeout_add(kRequestedCollectionDelayMs, collect_requested, nullptr);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* created, gpointer) {
  if (page) g_object_remove_weak_pointer(G_OBJECT(page), reinterpret_cast<gpointer*>(&page));
  page = created;
  g_object_add_weak_pointer(G_OBJECT(page), reinterpret_cast<gpointer*>(&page));
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  const velka::GObjectPtr<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
  const velka::GObjectPtr<JSCValue> function(jsc_value_new_function(
      context.get(), kFunctionName, G_CALLBACK(request_collection), nullptr, nullptr, G_TYPE_NONE, 0));
  jsc_context_set_value(context.get(), kFunctionName, function.get());
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  if (!collectors().young || !collectors().full) {
    velka::log_line(
        "[webview] this WebKit offers no synchronous collection; the page's memory is left to its own collector");
    return;
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
  g_timeout_add_seconds(kYoungCollectionPeriodS, collect_young, nullptr);
  velka::log_line("[webview] the page's short-lived objects are collected every " +
                  std::to_string(kYoungCollectionPeriodS) + " s");
}
