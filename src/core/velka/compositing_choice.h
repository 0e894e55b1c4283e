#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velka {

// Whether the web view composites its layers with GL, and why.
struct CompositingChoice {
  bool accelerated = true;
  std::string reason;
};

// True when `renderer` (a GL_RENDERER string) names a rasterizer that runs on
// the CPU: llvmpipe, softpipe, swrast and the like.
bool is_software_renderer(std::string_view renderer);

// "on" or "off" in `forced` (VELKA_COMPOSITING) wins, and then the GL is not
// asked. Otherwise `gl_renderer` is called once: a GPU renderer keeps
// compositing on; a software one, or none (nullopt: no GL could be had),
// turns it off, since compositing on the CPU costs memory and frames.
CompositingChoice choose_compositing(std::optional<std::string_view> forced,
                                     const std::function<std::optional<std::string>()>& gl_renderer);

// The start-up log line that states the choice.
std::string compositing_log_line(const CompositingChoice& choice);

}  // namespace velka
