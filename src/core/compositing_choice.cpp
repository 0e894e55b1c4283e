/*
 * Decides whether the web view uses accelerated compositing and words the decision for the log. An
 * override of "on" or "off" settles it; otherwise the GL renderer's name does, and a missing
 * renderer or a CPU one turns acceleration off.
 */
#include "velka/compositing_choice.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace velka {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // Taking unsigned char matters because std::tolower is undefined for negative values other than
  // EOF.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

bool is_software_renderer(std::string_view renderer) {
  // Mesa's CPU drivers, WSL's fallback adapter and Google's CPU implementation.
  static constexpr std::array kSoftware = {
      "llvmpipe", "softpipe", "swrast", "software rasterizer", "basic render driver", "swiftshader"};
  // The markers are lower case, so the name must be lowered before the substring search.
  const std::string name = lower(renderer);
  return std::ranges::any_of(kSoftware,
                             [&](std::string_view marker) { return name.find(marker) != std::string::npos; });
}

CompositingChoice choose_compositing(std::optional<std::string_view> forced,
                                     const std::function<std::optional<std::string>()>& gl_renderer) {
  // An unset or different value falls through to the renderer check. When forced, gl_renderer is
  // not called at all.
  if (forced == "on" || forced == "off") {
    return {.accelerated = forced == "on", .reason = "VELKA_COMPOSITING=" + std::string(*forced)};
  }
  const auto renderer = gl_renderer();
  if (!renderer) return {.accelerated = false, .reason = "no GL renderer could be had"};
  if (is_software_renderer(*renderer)) return {.accelerated = false, .reason = "software GL: " + *renderer};
  return {.accelerated = true, .reason = "GPU: " + *renderer};
}

std::string compositing_log_line(const CompositingChoice& choice) {
  return std::string("[webview] accelerated compositing ") + (choice.accelerated ? "on" : "off") + " (" +
         choice.reason + ")";
}

}  // namespace velka
