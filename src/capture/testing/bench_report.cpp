/*
 * Times a capture function against a bare TurboJPEG encode and prints medians, bests and their
 * ratios. The pixels are repacked before any timing, so the encode's figures hold compression
 * alone. Capture and encode then take turns, and the last captured frame is decoded to print its
 * real size.
 */
#include "bench_report.h"

#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "decoded_frame.h"

namespace velka::testing {
namespace {

// Odd, so the median is one measured run: 15 / 2 = 7 picks the eighth of the sorted times.
constexpr int kRuns = 15;

struct Runs {
  std::vector<double> ms;
  // Sorts `ms` in place, which loses the order of the runs, and needs at least one entry.
  double median() {
    std::ranges::sort(ms);
    return ms[ms.size() / 2];
  }
  double best() { return std::ranges::min(ms); }
};

// Tight RGBX rows of the image: the layout the plain encode reads, at the
// same cost as the others.
std::vector<unsigned char> rgbx_rows(const platform::PixelImage& image) {
  const auto offsets = platform::channel_offsets(image.layout);
  std::vector<unsigned char> rows;
  rows.reserve(std::size_t{image.width} * image.height * 4);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const auto* pixel = image.pixel(x, y);
      rows.insert(rows.end(), {pixel[offsets.red], pixel[offsets.green], pixel[offsets.blue], 0});
    }
  }
  return rows;
}

void plain_encode(const std::vector<unsigned char>& rgbx, std::uint32_t width, std::uint32_t height) {
  tjhandle handle = tjInitCompress();
  // A null buffer makes TurboJPEG allocate the output itself, hence tjFree below. A pitch of 0 in
  // the call means tightly packed rows.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, rgbx.data(), int(width), 0, int(height), TJPF_RGBX, &jpeg, &size, TJSAMP_420, 75, 0);
  tjFree(jpeg);
  tjDestroy(handle);
}

}  // namespace

double ms_of(const std::function<void()>& work) {
  // steady_clock never goes backwards, so a change of the system time cannot distort a result.
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void report_against_plain_encode(const char* target, const std::function<capture::CapturedFrame()>& capture,
                                 const platform::PixelImage& pixels, double first_call_ms) {
  const auto rgbx = rgbx_rows(pixels);
  const auto encode = [&] { plain_encode(rgbx, pixels.width, pixels.height); };
  capture::CapturedFrame frame;
  const auto run = [&] { frame = capture(); };
  // A warm-up whose time is dropped, so one-time costs of the first encode stay out of the
  // figures.
  ms_of(encode);
  Runs captures;
  Runs encodes;
  for (int i = 0; i < kRuns; ++i) {
    captures.ms.push_back(ms_of(run));
    encodes.ms.push_back(ms_of(encode));
  }
  const platform::PixelImage decoded = decode_frame(frame);
  std::printf("capture: %s, %ux%u frame, %.0f KiB JPEG\n", target, decoded.width, decoded.height,
              jpeg_bytes(frame).size() / 1024.0);
  std::printf("capture: %s capture_frames median %.1f ms (best %.1f, first call %.1f)\n", target, captures.median(),
              captures.best(), first_call_ms);
  std::printf("capture: %s plain JPEG encode median %.1f ms (best %.1f)\n", target, encodes.median(), encodes.best());
  // Medians of 30 ms and 20 ms would print a ratio of 1.50: the capture takes half as long again.
  std::printf("capture: %s ratio capture_frames / plain encode %.2f (best %.2f)\n", target,
              captures.median() / encodes.median(), captures.best() / encodes.best());
  std::fflush(stdout);
}

}  // namespace velka::testing
