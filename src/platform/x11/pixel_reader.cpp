#include "velka/platform/x11/pixel_reader.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <atomic>
#include <string>

#include "velka/owned.h"
#include "velka/platform/screen_capture.h"
#include "velka/platform/x11/ximage_layout.h"

namespace velka::platform::x11 {
namespace {

// XDestroyImage is a macro, so it cannot be a template argument.
void destroy_image(XImage* image) { XDestroyImage(image); }

// The pixels of a shared image belong to the segment, not to the image.
void destroy_shared_image(XImage* image) {
  image->data = nullptr;
  XDestroyImage(image);
}

}  // namespace

// A shared-memory segment the server writes images into. Dropping it only
// unmaps it here; the server's side is detached by the reader or goes with
// the connection.
class SharedSegment {
 public:
  explicit SharedSegment(std::size_t size) : size_(size) {
    info_.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (info_.shmid < 0) return;
    void* address = shmat(info_.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) return;
    info_.shmaddr = static_cast<char*>(address);
    // One call to back the whole segment instead of a page fault per page
    // while it is first written; older kernels refuse, which costs nothing.
    madvise(address, size, MADV_POPULATE_WRITE);
  }
  SharedSegment(const SharedSegment&) = delete;
  SharedSegment& operator=(const SharedSegment&) = delete;
  ~SharedSegment() {
    if (info_.shmaddr) shmdt(info_.shmaddr);
    release();
  }

  bool usable() const { return info_.shmaddr != nullptr; }
  std::size_t size() const { return size_; }
  XShmSegmentInfo& info() { return info_; }

  // Once both sides are attached the id can go: the segment then vanishes
  // with the last detach, even if a process dies first.
  void release() {
    if (info_.shmid >= 0) shmctl(info_.shmid, IPC_RMID, nullptr);
    info_.shmid = -1;
  }

 private:
  std::size_t size_;
  XShmSegmentInfo info_{0, -1, nullptr, False};
};

PixelReader::PixelReader(Connection& connection) : connection_(connection) {}

PixelReader::~PixelReader() = default;

PixelImage PixelReader::read(Drawable drawable, const PixelArea& area, int depth, const Visual& visual,
                             const char* what) {
  if (auto pixels = read_shared(drawable, area, depth, visual)) return std::move(*pixels);
  XImage* raw = XGetImage(connection_.display(), drawable, area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
  auto error = connection_.take_error();
  if (!raw) throw CaptureError(std::string("cannot read ") + what + ": " + error.value_or("no image"));
  std::shared_ptr<const XImage> image(raw, ReleaseWith<destroy_image>{});
  const std::size_t row_bytes = image->bytes_per_line;
  return PixelImage{static_cast<std::uint32_t>(image->width),
                    static_cast<std::uint32_t>(image->height),
                    row_bytes,
                    layout_of(*image, visual),
                    {reinterpret_cast<const std::uint8_t*>(image->data), row_bytes * image->height},
                    image};
}

std::optional<PixelImage> PixelReader::read_shared(Drawable drawable, const PixelArea& area, int depth,
                                                   const Visual& visual) {
  Display* display = connection_.display();
  if (!server_attaches_ || !XShmQueryExtension(display)) return std::nullopt;
  XShmSegmentInfo shape{};
  Owned<XImage, destroy_shared_image> image(
      XShmCreateImage(display, const_cast<Visual*>(&visual), depth, ZPixmap, nullptr, &shape, area.width, area.height));
  if (!image) return std::nullopt;
  const std::size_t size = std::size_t(image->bytes_per_line) * image->height;
  auto segment = attached_segment(size);
  if (!segment) return std::nullopt;
  image->data = segment->info().shmaddr;
  image->obdata = reinterpret_cast<char*>(&segment->info());

  const bool copied =
      XShmGetImage(display, drawable, image.get(), area.x, area.y, AllPlanes) && !connection_.take_error();
  if (segment != kept_) {
    XShmDetach(display, &segment->info());
    connection_.take_error();
  }
  if (!copied) return std::nullopt;
  return PixelImage{static_cast<std::uint32_t>(image->width),
                    static_cast<std::uint32_t>(image->height),
                    static_cast<std::size_t>(image->bytes_per_line),
                    layout_of(*image, visual),
                    {reinterpret_cast<const std::uint8_t*>(segment->info().shmaddr), size},
                    segment};
}

// The kept segment when it is large enough and free, else a new one, which
// is kept instead when the old one is free. A new segment the reader does
// not keep is the caller's to detach after one read.
std::shared_ptr<SharedSegment> PixelReader::attached_segment(std::size_t size) {
  // An image read earlier may have been dropped on another thread: the
  // fence orders its last reads before the server's next write.
  const bool kept_is_free = kept_ && kept_.use_count() == 1;
  std::atomic_thread_fence(std::memory_order_acquire);
  if (kept_is_free && kept_->size() >= size) return kept_;

  auto fresh = std::make_shared<SharedSegment>(size);
  if (!fresh->usable()) return nullptr;
  Display* display = connection_.display();
  // A server on another machine cannot attach; the socket path remains.
  if (!XShmAttach(display, &fresh->info()) || connection_.take_error()) {
    server_attaches_ = false;
    return nullptr;
  }
  fresh->release();
  if (!kept_ || kept_is_free) {
    if (kept_) {
      XShmDetach(display, &kept_->info());
      connection_.take_error();
    }
    kept_ = fresh;
  }
  return fresh;
}

}  // namespace velka::platform::x11
