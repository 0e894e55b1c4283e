/*
 * Receives a shared screen's frames from PipeWire on a thread of its own and lends the newest one
 * out without copying the pixels. start connects the stream, on_param_changed records the agreed
 * format, and on_process swaps in the latest buffer and wakes a waiting first_frame. Callers take
 * frames through lend_newest, which counts the images out on a buffer so that it is requeued after
 * the last of them is gone. The loop's lock guards the state that callers and callbacks share.
 * Once the sharing ends, the first reason is kept for ended().
 */
#include "velka/platform/portal/pipewire_stream.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/type-info.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "velka/platform/screen_capture.h"

namespace velka::platform::portal {
namespace {

// Formats with alpha share the layout of their padded twin, so the fourth byte's meaning is
// dropped here. With nullopt stored as the layout, lend_newest hands out nothing.
std::optional<PixelLayout> layout_of(spa_video_format format) {
  switch (format) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA:
      return PixelLayout::Bgrx;
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA:
      return PixelLayout::Rgbx;
    case SPA_VIDEO_FORMAT_xRGB:
    case SPA_VIDEO_FORMAT_ARGB:
      return PixelLayout::Xrgb;
    case SPA_VIDEO_FORMAT_xBGR:
    case SPA_VIDEO_FORMAT_ABGR:
      return PixelLayout::Xbgr;
    default:
      return std::nullopt;
  }
}

// Holds the loop's lock for one scope. PipeWire runs its callbacks on the loop thread with this
// lock already held, which is why the on_ methods use the fields without taking it.
class ThreadLoopLock {
 public:
  explicit ThreadLoopLock(pw_thread_loop* loop) : loop_(loop) { pw_thread_loop_lock(loop_); }
  ~ThreadLoopLock() { pw_thread_loop_unlock(loop_); }
  ThreadLoopLock(const ThreadLoopLock&) = delete;
  ThreadLoopLock& operator=(const ThreadLoopLock&) = delete;

 private:
  pw_thread_loop* loop_;
};

// Has to be owned by a shared_ptr, because each image lent out holds a reference to the stream
// through shared_from_this.
class LibPipeWireStream : public PipeWireStream, public std::enable_shared_from_this<LibPipeWireStream> {
 public:
  LibPipeWireStream() {
    static std::once_flag initialised;
    std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
  }

  // The loop is stopped first, and without its lock, so that no callback runs during the teardown;
  // what hangs on the core then goes before the core, and the core before its context. The null
  // checks cover a start that threw halfway.
  ~LibPipeWireStream() override {
    if (loop_) pw_thread_loop_stop(loop_);
    if (stream_) pw_stream_destroy(stream_);
    if (registry_) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
    if (core_) pw_core_disconnect(core_);
    if (context_) pw_context_destroy(context_);
    if (loop_) pw_thread_loop_destroy(loop_);
  }

  // Takes over remote_fd. Until pw_context_connect_fd is called, each failure has to close it
  // here; from that call on PipeWire closes it, even when connecting fails. Objects made before a
  // throw are left to the destructor.
  void start(int remote_fd, std::uint32_t node) {
    loop_ = pw_thread_loop_new("velka-screen-cast", nullptr);
    if (!loop_) {
      close(remote_fd);
      throw CaptureError("cannot start a PipeWire loop");
    }
    context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
    if (!context_) {
      close(remote_fd);
      throw CaptureError("cannot start PipeWire");
    }
    if (pw_thread_loop_start(loop_) < 0) {
      close(remote_fd);
      throw CaptureError("cannot start the PipeWire thread");
    }
    // The loop thread is running from here on, so the lock keeps callbacks out until the setup is
    // finished or has thrown.
    ThreadLoopLock lock(loop_);
    core_ = pw_context_connect_fd(context_, remote_fd, nullptr, 0);
    if (!core_) throw CaptureError("cannot reach PipeWire through the portal");
    pw_core_add_listener(core_, &core_listener_, &core_events(), this);
    // The portal's backend removes the node when sharing stops or when it
    // goes away itself; the stream alone only pauses then.
    node_ = node;
    registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
    if (registry_) pw_registry_add_listener(registry_, &registry_listener_, &registry_events(), this);
    stream_ = pw_stream_new(core_, "velka-screen-cast",
                            pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                              PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (!stream_) throw CaptureError("cannot make a PipeWire stream");
    pw_stream_add_listener(stream_, &stream_listener_, &stream_events(), this);

    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    spa_rectangle default_size = SPA_RECTANGLE(1920, 1080);
    spa_rectangle min_size = SPA_RECTANGLE(1, 1);
    spa_rectangle max_size = SPA_RECTANGLE(16384, 16384);
    spa_fraction any_rate = SPA_FRACTION(0, 1);
    spa_fraction max_rate = SPA_FRACTION(1000, 1);
    // The offer the portal's side picks from. The enum's count of 9 is the default, BGRx, plus the
    // eight alternatives, which are the formats layout_of knows; a format added to one belongs in
    // the other too. A frame rate of 0/1 is allowed for sources without a fixed rate.
    const spa_pod* params[] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(9, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB,
                               SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR, SPA_VIDEO_FORMAT_ABGR),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&default_size, &min_size, &max_size),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&any_rate, &any_rate, &max_rate)))};
    // MAP_BUFFERS is what makes datas[0].data readable. PW_STREAM_FLAG_RT_PROCESS is left out on
    // purpose of the locking: on_process then runs on the loop thread under the lock, not on a
    // realtime thread without it.
    const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);
    if (pw_stream_connect(stream_, PW_DIRECTION_INPUT, node, flags, params, 1) < 0) {
      throw CaptureError("cannot connect to the shared screen's stream");
    }
  }

  std::optional<PixelImage> newest_frame() override {
    ThreadLoopLock lock(loop_);
    return lend_newest();
  }

  std::optional<PixelImage> first_frame(std::chrono::milliseconds limit) override {
    ThreadLoopLock lock(loop_);
    timespec deadline{};
    // An absolute deadline, so waking early for another signal does not extend the total wait.
    pw_thread_loop_get_time(loop_, &deadline, std::chrono::nanoseconds(limit).count());
    while (!newest_ && !ended_) {
      // The wait gives up the lock while it sleeps, which lets on_process store a frame; the
      // loop's condition is tested again after each wake-up.
      if (pw_thread_loop_timed_wait_full(loop_, &deadline) != 0) break;
    }
    return lend_newest();
  }

  std::optional<std::string> ended() override {
    ThreadLoopLock lock(loop_);
    return ended_;
  }

 private:
  // An image of the newest buffer; the buffer goes back to the stream when
  // the image and its copies are dropped and a newer frame has come.
  std::optional<PixelImage> lend_newest() {
    // Called with the lock held. A buffer without a known layout cannot be described to the
    // caller, so it counts as no frame.
    if (!newest_ || !layout_) return std::nullopt;
    spa_data& data = newest_->buffer->datas[0];
    // A chunk without a positive stride is taken as tightly packed: the width times the bytes per
    // pixel.
    const std::size_t stride = data.chunk->stride > 0 ? static_cast<std::size_t>(data.chunk->stride)
                                                      : std::size_t{size_.width} * PixelImage::kBytesPerPixel;
    // One count per image made, not per copy of it. Two calls on the same buffer give 2; dropping
    // the first image leaves 1 and the buffer stays out, dropping the second erases the entry.
    ++leases_[newest_];
    pw_buffer* lent = newest_;
    // The deleter runs on whichever thread drops the last copy, so it takes the lock itself. Its
    // reference to self keeps the stream, and with it the lock, alive for as long as an image
    // exists.
    std::shared_ptr<const void> lease(static_cast<const void*>(lent), [self = shared_from_this()](const void* buffer) {
      ThreadLoopLock lock(self->loop_);
      auto* held = const_cast<pw_buffer*>(static_cast<const pw_buffer*>(buffer));
      if (--self->leases_[held] == 0) self->leases_.erase(held);
      self->give_back_if_unused(held);
    });
    const auto* bytes = static_cast<const std::uint8_t*>(data.data) + data.chunk->offset;
    return PixelImage{size_.width, size_.height, stride, *layout_, {bytes, data.chunk->size}, std::move(lease)};
  }

  void give_back_if_unused(pw_buffer* buffer) {
    // A buffer may be refilled once requeued, so it goes back when it is neither the newest nor
    // lent out. This is asked from both sides: when a newer frame replaces it and when its last
    // image is dropped.
    if (buffer != newest_ && !leases_.contains(buffer) && stream_) pw_stream_queue_buffer(stream_, buffer);
  }

  // Keeps only the newest of the buffers waiting; the others go back.
  void on_process() {
    pw_buffer* newest = nullptr;
    // With three buffers waiting, the first two are requeued at once and the third is kept.
    while (pw_buffer* next = pw_stream_dequeue_buffer(stream_)) {
      if (newest) pw_stream_queue_buffer(stream_, newest);
      newest = next;
    }
    if (!newest) return;
    const spa_data& data = newest->buffer->datas[0];
    // An empty or corrupted buffer goes straight back, and the frame held before stays the newest.
    if (!data.data || data.chunk->size == 0 || (data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED)) {
      pw_stream_queue_buffer(stream_, newest);
      return;
    }
    pw_buffer* previous = newest_;
    newest_ = newest;
    // newest_ has to be switched before this call, or the old buffer would still count as the
    // newest and not be returned.
    if (previous) give_back_if_unused(previous);
    pw_thread_loop_signal(loop_, false);
  }

  void on_param_changed(std::uint32_t id, const spa_pod* param) {
    // A null param means the format was cleared; the last layout and size then stay in place.
    if (!param || id != SPA_PARAM_Format) return;
    spa_video_info format{};
    if (spa_format_parse(param, &format.media_type, &format.media_subtype) < 0) return;
    if (format.media_type != SPA_MEDIA_TYPE_video || format.media_subtype != SPA_MEDIA_SUBTYPE_raw) return;
    if (spa_format_video_raw_parse(param, &format.info.raw) < 0) return;
    layout_ = layout_of(format.info.raw.format);
    size_ = format.info.raw.size;
    // Shared memory only, mapped by PipeWire for us.
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    // Asks for 4 buffers and accepts 2 to 16. Lent images and the newest frame keep theirs out of
    // the queue, so PipeWire needs others left to fill.
    const spa_pod* params[] = {static_cast<const spa_pod*>(
        spa_pod_builder_add_object(&builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
                                   SPA_POD_CHOICE_RANGE_Int(4, 2, 16), SPA_PARAM_BUFFERS_dataType,
                                   SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))))};
    pw_stream_update_params(stream_, params, 1);
  }

  void on_global_remove(std::uint32_t id) {
    if (id == node_) end("screen sharing was stopped");
  }

  // A new format takes the buffers back; a frame in an old one is no newest.
  void on_remove_buffer(pw_buffer* buffer) {
    if (buffer == newest_) newest_ = nullptr;
  }

  void end(std::string reason) {
    // The first reason wins, since one stop can be reported by the registry, the stream and the
    // core in turn. The signal below releases a first_frame that would otherwise wait out its
    // limit.
    if (!ended_) ended_ = std::move(reason);
    pw_thread_loop_signal(loop_, false);
  }

  void on_state_changed(pw_stream_state state, const char* error) {
    if (state == PW_STREAM_STATE_STREAMING) streaming_ = true;
    if (state == PW_STREAM_STATE_ERROR) end(std::string("screen sharing failed: ") + (error ? error : "stream error"));
    // A stream is also unconnected before it has started, so this state counts as an end only
    // after frames have flowed.
    if (state == PW_STREAM_STATE_UNCONNECTED && streaming_) end("screen sharing was stopped");
  }

  // The table libpipewire calls into (a function body sees the whole class).
  static const pw_stream_events& stream_events() {
    // Static because the listener keeps a pointer to the table instead of copying it. Entries left
    // null are not called.
    static const pw_stream_events table = [] {
      pw_stream_events events{};
      events.version = PW_VERSION_STREAM_EVENTS;
      events.state_changed = [](void* self, pw_stream_state, pw_stream_state state, const char* error) {
        static_cast<LibPipeWireStream*>(self)->on_state_changed(state, error);
      };
      events.param_changed = [](void* self, std::uint32_t id, const spa_pod* param) {
        static_cast<LibPipeWireStream*>(self)->on_param_changed(id, param);
      };
      events.process = [](void* self) { static_cast<LibPipeWireStream*>(self)->on_process(); };
      events.remove_buffer = [](void* self, pw_buffer* buffer) {
        static_cast<LibPipeWireStream*>(self)->on_remove_buffer(buffer);
      };
      return events;
    }();
    return table;
  }

  static const pw_core_events& core_events() {
    static const pw_core_events table = [] {
      pw_core_events events{};
      events.version = PW_VERSION_CORE_EVENTS;
      events.error = [](void* self, std::uint32_t id, int, int, const char* message) {
        // Errors on other objects do not end the sharing; one on the core concerns the connection
        // itself.
        if (id == PW_ID_CORE) {
          static_cast<LibPipeWireStream*>(self)->end(std::string("screen sharing was stopped: ") +
                                                     (message ? message : "PipeWire went away"));
        }
      };
      return events;
    }();
    return table;
  }

  static const pw_registry_events& registry_events() {
    static const pw_registry_events table = [] {
      pw_registry_events events{};
      events.version = PW_VERSION_REGISTRY_EVENTS;
      events.global_remove = [](void* self, std::uint32_t id) {
        static_cast<LibPipeWireStream*>(self)->on_global_remove(id);
      };
      return events;
    }();
    return table;
  }

  pw_thread_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  pw_core* core_ = nullptr;
  pw_stream* stream_ = nullptr;
  // PipeWire links the hooks into its own lists, so they must not move or go before the objects
  // they listen to.
  spa_hook core_listener_{};
  spa_hook stream_listener_{};
  pw_registry* registry_ = nullptr;
  spa_hook registry_listener_{};
  std::uint32_t node_ = 0;
  std::optional<PixelLayout> layout_;
  spa_rectangle size_{};
  // Stays dequeued while it is the newest, so that it can be lent out repeatedly when the screen
  // does not change.
  pw_buffer* newest_ = nullptr;
  std::map<pw_buffer*, int> leases_;  // images handed out, per buffer
  bool streaming_ = false;
  std::optional<std::string> ended_;
};

}  // namespace

std::shared_ptr<PipeWireStream> PipeWireStream::connect(int remote_fd, std::uint32_t node) {
  auto stream = std::make_shared<LibPipeWireStream>();
  // Kept out of the constructor: if start throws, the object is already complete and its
  // destructor releases what was made.
  stream->start(remote_fd, node);
  return stream;
}

}  // namespace velka::platform::portal
