// Times a capture through the desktop's screen-sharing portal (the newest
// frame the stream holds, encoded by PortalCapture) beside a plain JPEG
// encode of the same pixels. Runs inside scripts/with-wayland-session.sh; a
// busy pattern window of XWayland fills the screen. Prints figures; never
// fails on timing.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "bench_report.h"
#include "child_window.h"
#include "velka/capture/portal_capture.h"
#include "velka/platform/portal/screen_cast_portal.h"

namespace {

using velka::platform::PixelImage;
using velka::platform::ScreenCastStream;

// Hands the portal's stream on and keeps a way to read it, so the plain
// encode gets the very pixels the capture encodes.
class ObservedPortal : public velka::platform::ScreenCastPortal {
 public:
  velka::platform::ScreenCastGrant start(const std::optional<std::string>& restore_token) override {
    auto grant = portal_.start(restore_token);
    stream_ = grant.stream.get();
    return grant;
  }
  // The stream the capture owns; null before the first start.
  ScreenCastStream* stream() const { return stream_; }

 private:
  velka::platform::portal::DBusScreenCastPortal portal_;
  ScreenCastStream* stream_ = nullptr;
};

}  // namespace

int main() {
  try {
    if (!std::getenv("WAYLAND_DISPLAY")) throw std::runtime_error("needs a Wayland session");
    // The pattern window is an X11 client of the session's XWayland.
    setenv("VELKA_CAPTURE_BACKEND", "x11", 1);
    velka::testing::ChildWindow window(
        {"--title", "Bench", "--pattern", "--undecorated", "--geometry", "1920x1080+0+0"});

    const auto folder = std::filesystem::temp_directory_path() / ("velka-portal-bench-" + std::to_string(getpid()));
    auto owned_portal = std::make_unique<ObservedPortal>();
    ObservedPortal& portal = *owned_portal;
    velka::capture::PortalCapture capture(std::move(owned_portal),
                                          std::make_unique<velka::capture::RestoreTokenFile>(folder / "token"));
    const double first_call = velka::testing::ms_of([&] { capture.capture(true); });
    std::optional<PixelImage> pixels = portal.stream()->newest_frame();
    if (!pixels) throw std::runtime_error("the stream holds no frame");
    std::printf("capture: wayland portal, %ux%u stream\n", pixels->width, pixels->height);
    velka::testing::report_against_plain_encode(
        "wayland portal", [&] { return capture.capture(false).at(0); }, *pixels, first_call);
    std::filesystem::remove_all(folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "portal_capture_bench: %s\n", e.what());
    return 1;
  }
}
