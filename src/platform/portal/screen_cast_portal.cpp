/*
 * Obtains a screen or window to capture by asking the desktop's portal over D-Bus.
 * DBusScreenCastPortal::start reads what the portal can do, then sends CreateSession,
 * SelectSources and Start in that order through Requests, which turns each later Response signal
 * into a blocking result. The node that comes back is opened through a PipeWire connection the
 * portal hands over. PortalStream then ties the frames to the session: it watches for the
 * session's end and closes it when dropped. Errors are thrown as three types: no usable portal,
 * declined by the user, or failed otherwise.
 */
#include "velka/platform/portal/screen_cast_portal.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <string>

#include "velka/glib_ptr.h"
#include "velka/platform/portal/pipewire_stream.h"

namespace velka::platform::portal {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
constexpr std::uint32_t kMonitor = 1;
constexpr std::uint32_t kWindow = 2;
constexpr std::uint32_t kCursorHidden = 1;
constexpr std::uint32_t kCursorEmbedded = 2;
constexpr std::uint32_t kPersistUntilRevoked = 2;
constexpr int kCallTimeoutMs = 10000;
// The user may take their time over the desktop's dialog.
constexpr std::chrono::minutes kDialogLimit{5};

using GVariantPtr = GPtr<GVariant, g_variant_unref>;
using GMainContextPtr = GPtr<GMainContext, g_main_context_unref>;
using GDBusConnectionPtr = GObjectPtr<GDBusConnection>;

std::string message_of(const GErrorPtr& error) { return error ? error->message : "no answer"; }

struct Capabilities {
  std::uint32_t version = 0;
  std::uint32_t source_types = 0;
  std::uint32_t cursor_modes = 0;
};

// Reads one property of the portal's ScreenCast interface. This is the first call to the portal,
// so no reply, or a value that is not a uint32, is taken to mean that it cannot share screens
// here.
std::uint32_t property(GDBusConnection* bus, const char* name) {
  GErrorPtr error;
  GError* raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_sync(bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                                                g_variant_new("(ss)", kScreenCast, name), G_VARIANT_TYPE("(v)"),
                                                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw));
  error.reset(raw);
  if (!reply) throw ScreenCastMissing(std::string(kNoPortalText) + " (" + message_of(error) + ")");
  GVariantPtr value;
  {
    GVariant* inner = nullptr;
    // The reply wraps the value in a variant; this unwraps it and yields a new reference, which
    // value takes over.
    g_variant_get(reply.get(), "(v)", &inner);
    value.reset(inner);
  }
  if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32)) throw ScreenCastMissing(kNoPortalText);
  return g_variant_get_uint32(value.get());
}

Capabilities capabilities(GDBusConnection* bus) {
  return {property(bus, "version"), property(bus, "AvailableSourceTypes"), property(bus, "AvailableCursorModes")};
}

// Calls to the portal that answer later with a Response signal, waited for
// on a main context of this thread's own.
class Requests {
 public:
  // Signals subscribed to while this context is pushed are delivered to it, and it runs only
  // inside call's loop, so nothing of the app's main loop is run during a wait. The push is undone
  // in the destructor, so the object must be made and destroyed on the same thread.
  explicit Requests(GDBusConnection* bus) : bus_(bus), context_(g_main_context_new()) {
    g_main_context_push_thread_default(context_.get());
    std::string sender = g_dbus_connection_get_unique_name(bus) + 1;  // without the leading ':'
    for (char& c : sender) {
      if (c == '.') c = '_';
    }
    sender_ = sender;
  }
  ~Requests() { g_main_context_pop_thread_default(context_.get()); }
  Requests(const Requests&) = delete;
  Requests& operator=(const Requests&) = delete;

  std::string new_token() {
    // Shared by the whole process and atomic, so two captures started at once on different threads
    // do not get the same token.
    static std::atomic<unsigned> counter{0};
    return "velka" + std::to_string(++counter);
  }

  // Sends `method` with `leading` parameters, then the options with a
  // handle_token, and returns the Response's results. Throws
  // ScreenCastRefused when the user cancelled, CaptureError otherwise.
  GVariantPtr call(const char* method, std::initializer_list<GVariant*> leading, GVariantBuilder* options,
                   std::chrono::milliseconds limit) {
    // options must be freshly initialised for each call, as g_variant_builder_end below uses it
    // up. The leading values are floating references that the parameter tuple takes over.
    const std::string token = new_token();
    g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    GVariantBuilder parameters;
    g_variant_builder_init(&parameters, G_VARIANT_TYPE_TUPLE);
    for (GVariant* value : leading) g_variant_builder_add_value(&parameters, value);
    g_variant_builder_add_value(&parameters, g_variant_builder_end(options));
    // The portal builds the request's path from the sender and the token, so it can be known
    // before the call is made. For the connection :1.42 and the token velka2 it ends in
    // /request/1_42/velka2.
    const std::string path = std::string(kPortalPath) + "/request/" + sender_ + "/" + token;

    Response response;
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus_, kPortalName, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NO_MATCH_RULE, on_response, &response, nullptr);
    // Subscribed first: the answer may come before the call returns.
    GError* raw = nullptr;
    GVariantPtr handle(g_dbus_connection_call_sync(bus_, kPortalName, kPortalPath, kScreenCast, method,
                                                   g_variant_builder_end(&parameters), G_VARIANT_TYPE("(o)"),
                                                   G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw));
    GErrorPtr error(raw);
    if (handle) {
      // The limit starts after the method call has returned, so that call's own timeout comes on
      // top of it.
      GPtr<GSource, g_source_unref> timeout(g_timeout_source_new(static_cast<guint>(limit.count())));
      g_source_set_callback(
          timeout.get(),
          [](gpointer data) {
            static_cast<Response*>(data)->timed_out = true;
            return G_SOURCE_REMOVE;
          },
          &response, nullptr);
      // The timeout has to sit on the same context: the iteration below blocks until a source
      // there is ready, and without it a silent portal would block for good.
      g_source_attach(timeout.get(), context_.get());
      while (!response.results && !response.timed_out) g_main_context_iteration(context_.get(), TRUE);
      // Source and subscription both point at response on this stack frame, so both are removed
      // before the function can return or throw.
      g_source_destroy(timeout.get());
    }
    g_dbus_connection_signal_unsubscribe(bus_, subscription);
    if (!handle) {
      throw CaptureError(std::string("the screen-sharing portal refused ") + method + ": " + message_of(error));
    }
    // Checked before the code, because without a signal the code still holds its initial 2 and
    // says nothing about the user.
    if (!response.results) throw CaptureError(std::string("the screen-sharing portal did not answer ") + method);
    // Code 1 is the user's own cancel and gets its own type, so a caller can tell it from a
    // failure.
    if (response.code == 1) throw ScreenCastRefused("screen sharing was declined in the desktop's dialog");
    if (response.code != 0) throw CaptureError("the desktop could not start screen sharing");
    return std::move(response.results);
  }

 private:
  struct Response {
    std::uint32_t code = 2;
    GVariantPtr results;
    bool timed_out = false;
  };

  static void on_response(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                          gpointer data) {
    auto* response = static_cast<Response*>(data);
    GVariant* results = nullptr;
    // The @ asks for the dictionary itself as a new reference, which the response then owns after
    // the signal's parameters are gone.
    g_variant_get(parameters, "(u@a{sv})", &response->code, &results);
    response->results.reset(results);
  }

  GDBusConnection* bus_;
  GMainContextPtr context_;
  std::string sender_;
};

// Set from the app's main loop when the portal ends the session or leaves
// the bus; read by capture workers.
struct EndNotice {
  std::mutex mutex;
  std::optional<std::string> reason;
  void set(std::string text) {
    std::lock_guard lock(mutex);
    // Closing and the portal leaving the bus can both be reported; the first reason stays.
    if (!reason) reason = std::move(text);
  }
  std::optional<std::string> get() {
    std::lock_guard lock(mutex);
    return reason;
  }
};

// A running share: frames come from the PipeWire stream, while the portal's session is watched on
// the bus beside it. ended() therefore has two sources and asks the portal's notice first.
class PortalStream : public ScreenCastStream {
 public:
  PortalStream(GDBusConnectionPtr bus, std::string session, std::shared_ptr<PipeWireStream> frames)
      : bus_(std::move(bus)), session_(std::move(session)), frames_(std::move(frames)) {
    // Without a thread-default context of its own, this thread delivers
    // the signals on the app's main loop, which runs while the app does.
    g_main_context_push_thread_default(nullptr);
    // The handler gets a shared_ptr of its own instead of this. A signal already queued on the
    // main loop may still arrive while or after this object is destroyed, and then writes to a
    // notice that still exists; release_notice frees the pointer when GLib lets go of it.
    auto* on_closed_notice = new std::shared_ptr<EndNotice>(notice_);
    closed_ = g_dbus_connection_signal_subscribe(
        bus_.get(), kPortalName, "org.freedesktop.portal.Session", "Closed", session_.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*, gpointer data) {
          (*static_cast<std::shared_ptr<EndNotice>*>(data))->set("screen sharing was stopped");
        },
        on_closed_notice, release_notice);
    auto* on_gone_notice = new std::shared_ptr<EndNotice>(notice_);
    // The vanished handler is also called when the name has no owner at the time the watch begins,
    // so a portal that left in between is noticed too.
    gone_ = g_bus_watch_name_on_connection(
        bus_.get(), kPortalName, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
        [](GDBusConnection*, const char*, gpointer data) {
          (*static_cast<std::shared_ptr<EndNotice>*>(data))->set("the screen-sharing portal went away");
        },
        on_gone_notice, release_notice);
    g_main_context_pop_thread_default(nullptr);
  }

  ~PortalStream() override {
    // The watches go first, so that the Close sent below is not reported as an end of sharing.
    g_dbus_connection_signal_unsubscribe(bus_.get(), closed_);
    g_bus_unwatch_name(gone_);
    // Sent without waiting for a reply, so destruction does not block on the portal. frames_ is
    // released after this body, and images still lent out may keep the PipeWire stream itself
    // alive longer.
    g_dbus_connection_call(bus_.get(), kPortalName, session_.c_str(), "org.freedesktop.portal.Session", "Close",
                           nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }

  std::optional<PixelImage> newest_frame() override { return frames_->newest_frame(); }
  std::optional<PixelImage> first_frame(std::chrono::milliseconds limit) override {
    return frames_->first_frame(limit);
  }
  std::optional<std::string> ended() override {
    if (auto reason = notice_->get()) return reason;
    return frames_->ended();
  }

 private:
  static void release_notice(gpointer data) { delete static_cast<std::shared_ptr<EndNotice>*>(data); }

  GDBusConnectionPtr bus_;
  std::string session_;
  std::shared_ptr<PipeWireStream> frames_;
  std::shared_ptr<EndNotice> notice_ = std::make_shared<EndNotice>();
  guint closed_ = 0;
  guint gone_ = 0;
};

// Returns a descriptor that the caller owns; it is handed on to PipeWireStream::connect, which
// takes charge of closing it.
int open_pipewire_remote(GDBusConnection* bus, const std::string& session) {
  GUnixFDList* raw_fds = nullptr;
  GError* raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_with_unix_fd_list_sync(
      bus, kPortalName, kPortalPath, kScreenCast, "OpenPipeWireRemote",
      g_variant_new("(oa{sv})", session.c_str(), nullptr), G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE,
      kCallTimeoutMs, nullptr, &raw_fds, nullptr, &raw));
  GErrorPtr error(raw);
  GObjectPtr<GUnixFDList> fds(raw_fds);
  if (!reply || !fds) throw CaptureError("the screen-sharing portal gave no PipeWire connection: " + message_of(error));
  gint32 index = -1;
  // The h in the reply is an index into the descriptor list sent along with it, not a descriptor.
  g_variant_get(reply.get(), "(h)", &index);
  GError* raw_fd_error = nullptr;
  // This returns a duplicate, so it stays open after the list has closed its own copy.
  const int fd = g_unix_fd_list_get(fds.get(), index, &raw_fd_error);
  GErrorPtr fd_error(raw_fd_error);
  if (fd < 0) throw CaptureError("the screen-sharing portal gave no PipeWire connection: " + message_of(fd_error));
  return fd;
}

}  // namespace

// Blocks for as long as the user takes over the dialog, up to kDialogLimit, so it does not belong
// on the main loop's thread. A restore_token from an earlier grant is passed on if the portal can
// use it, and the grant carries the token to use next time, if one was given.
ScreenCastGrant DBusScreenCastPortal::start(const std::optional<std::string>& restore_token) {
  GError* raw = nullptr;
  GDBusConnectionPtr bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  if (!bus) throw ScreenCastMissing(std::string(kNoPortalText) + " (no D-Bus session: " + message_of(error) + ")");
  const Capabilities can = capabilities(bus.get());
  // Keeps just the kinds handled here: an offer of 7 gives 7 & 3 = 3, monitors and windows, while
  // an offer of 4 gives 0 and counts as no portal.
  const std::uint32_t types = can.source_types & (kMonitor | kWindow);
  if (types == 0) throw ScreenCastMissing(kNoPortalText);

  std::string session;
  std::optional<std::string> new_token;
  std::uint32_t node = 0;
  {
    // The block ends the use of the private context before the stream is set up.
    Requests requests(bus.get());
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    // Names the session, while call adds a second token for the request. In a fresh process this
    // one is velka1 and the CreateSession request gets velka2.
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(requests.new_token().c_str()));
    GVariantPtr created = requests.call("CreateSession", {}, &options, std::chrono::milliseconds(kCallTimeoutMs));
    const char* handle = nullptr;
    if (!g_variant_lookup(created.get(), "session_handle", "&s", &handle)) {
      throw CaptureError("the screen-sharing portal made no session");
    }
    // handle points into created, so the text is copied for use beyond this block.
    session = handle;

    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "types", g_variant_new_uint32(types));
    g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(FALSE));
    // Prefers a pointer drawn into the frames. Modes 3 give 2, modes 1 give 1; with modes 0
    // neither bit is offered, and the option is left out for the portal to decide.
    const std::uint32_t cursor = (can.cursor_modes & kCursorEmbedded) ? kCursorEmbedded : kCursorHidden;
    if (can.cursor_modes & cursor) g_variant_builder_add(&options, "{sv}", "cursor_mode", g_variant_new_uint32(cursor));
    // Persisting and restoring a choice exist from version 4 of the interface on; an older portal
    // is not sent either option.
    if (can.version >= 4) {
      g_variant_builder_add(&options, "{sv}", "persist_mode", g_variant_new_uint32(kPersistUntilRevoked));
      if (restore_token) {
        g_variant_builder_add(&options, "{sv}", "restore_token", g_variant_new_string(restore_token->c_str()));
      }
    }
    requests.call("SelectSources", {g_variant_new_object_path(session.c_str())}, &options,
                  std::chrono::milliseconds(kCallTimeoutMs));

    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    // This is the step that may show the dialog, hence the long limit in place of the ten seconds
    // used before.
    GVariantPtr started = requests.call("Start", {g_variant_new_object_path(session.c_str()), g_variant_new_string("")},
                                        &options, kDialogLimit);
    GVariantPtr streams(g_variant_lookup_value(started.get(), "streams", G_VARIANT_TYPE("a(ua{sv})")));
    // A success without streams is treated like a refusal, and it also guards the child access
    // below.
    if (!streams || g_variant_n_children(streams.get()) == 0) throw ScreenCastRefused("nothing was picked to share");
    // With multiple set to false one stream is expected, so the first is taken; its first member
    // is the PipeWire node id.
    GVariantPtr first(g_variant_get_child_value(streams.get(), 0));
    GVariantPtr node_value(g_variant_get_child_value(first.get(), 0));
    node = g_variant_get_uint32(node_value.get());
    const char* token = nullptr;
    // The token is optional and is copied, since it points into started.
    if (g_variant_lookup(started.get(), "restore_token", "&s", &token)) new_token = token;
  }
  // The portal hands out the connection for a session that has been started, so this has to follow
  // Start. If it throws, no PortalStream has been made.
  auto frames = PipeWireStream::connect(open_pipewire_remote(bus.get(), session), node);
  return {std::make_unique<PortalStream>(std::move(bus), std::move(session), std::move(frames)), new_token};
}

}  // namespace velka::platform::portal
