#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "velka/fd.h"

namespace velka::gl {

// The GL_RENDERER string of an OpenGL ES context made through EGL on the
// display WebKit's web process would use (surfaceless where Mesa offers it,
// else the default one). Loads the GL driver into this process, so it belongs
// in a probe child. Returns nullopt when no display or context can be made.
std::optional<std::string> read_gl_renderer();

// Runs `executable argument` (a process that prints read_gl_renderer()'s
// answer on one line and exits) from construction on, so the question costs
// the caller no start-up time until it needs the answer.
class GlRendererProbe {
 public:
  GlRendererProbe(const std::filesystem::path& executable, std::string_view argument);
  ~GlRendererProbe();
  GlRendererProbe(const GlRendererProbe&) = delete;
  GlRendererProbe& operator=(const GlRendererProbe&) = delete;

  // The renderer the child printed; nullopt when it printed nothing, could
  // not start, or did not answer within `deadline` (it is then killed).
  // Call once.
  std::optional<std::string> answer(std::chrono::milliseconds deadline);

 private:
  void end_child();

  pid_t pid_ = -1;
  Fd output_;
};

}  // namespace velka::gl
