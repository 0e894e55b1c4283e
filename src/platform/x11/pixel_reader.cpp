#include "velka/platform/x11/pixel_reader.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <memory>
#include <optional>
#include <string>

#include "velka/platform/screen_capture.h"
#include "velka/platform/x11/ximage_pixels.h"

namespace velka::platform::x11 {
namespace {

struct DestroyImage {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, DestroyImage>;

// The pixels of a shared image belong to the segment, not to the image.
struct DestroySharedImage {
  void operator()(XImage* image) const {
    image->data = nullptr;
    XDestroyImage(image);
  }
};

// A shared-memory segment the server writes an image into.
class SharedSegment {
 public:
  explicit SharedSegment(std::size_t size) {
    info_.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (info_.shmid < 0) return;
    void* address = shmat(info_.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) return;
    info_.shmaddr = static_cast<char*>(address);
    // One call to back the whole segment instead of a page fault per page
    // while we read it; older kernels refuse, which costs nothing.
    madvise(address, size, MADV_POPULATE_WRITE);
  }
  SharedSegment(const SharedSegment&) = delete;
  SharedSegment& operator=(const SharedSegment&) = delete;
  ~SharedSegment() {
    if (info_.shmaddr) shmdt(info_.shmaddr);
    release();
  }

  bool usable() const { return info_.shmaddr != nullptr; }
  XShmSegmentInfo& info() { return info_; }

  // Once both sides are attached the id can go: the segment then vanishes
  // with the last detach, even if a process dies first.
  void release() {
    if (info_.shmid >= 0) shmctl(info_.shmid, IPC_RMID, nullptr);
    info_.shmid = -1;
  }

 private:
  XShmSegmentInfo info_{0, -1, nullptr, False};
};

std::optional<RgbaImage> read_shared(Connection& connection, Drawable drawable, const PixelArea& area, int depth,
                                     const Visual& visual) {
  Display* display = connection.display();
  if (!XShmQueryExtension(display)) return std::nullopt;
  XShmSegmentInfo layout{};
  std::unique_ptr<XImage, DestroySharedImage> image(XShmCreateImage(
      display, const_cast<Visual*>(&visual), depth, ZPixmap, nullptr, &layout, area.width, area.height));
  if (!image) return std::nullopt;
  SharedSegment segment(std::size_t(image->bytes_per_line) * image->height);
  if (!segment.usable()) return std::nullopt;
  image->data = segment.info().shmaddr;
  image->obdata = reinterpret_cast<char*>(&segment.info());

  // A server on another machine cannot attach; the socket path remains.
  const bool attached = XShmAttach(display, &segment.info()) && !connection.take_error();
  segment.release();
  const bool copied =
      attached && XShmGetImage(display, drawable, image.get(), area.x, area.y, AllPlanes) && !connection.take_error();
  if (attached) {
    XShmDetach(display, &segment.info());
    connection.take_error();
  }
  if (!copied) return std::nullopt;
  return rgba_from(*image, visual);
}

}  // namespace

RgbaImage read_pixels(Connection& connection, Drawable drawable, const PixelArea& area, int depth, const Visual& visual,
                      const char* what) {
  if (auto pixels = read_shared(connection, drawable, area, depth, visual)) return std::move(*pixels);
  ImagePtr image(
      XGetImage(connection.display(), drawable, area.x, area.y, area.width, area.height, AllPlanes, ZPixmap));
  auto error = connection.take_error();
  if (!image) throw CaptureError(std::string("cannot read ") + what + ": " + error.value_or("no image"));
  return rgba_from(*image, visual);
}

}  // namespace velka::platform::x11
