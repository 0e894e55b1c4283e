/*
 * Asks the GL driver for its renderer name without opening a window. read_gl_renderer takes a
 * display from open_display, makes a throwaway context current on it, copies the name and then
 * tears everything down again. A step that fails leaves the result empty and falls through to the
 * clean-up of what was made so far.
 */
#include "velka/gl/gl_renderer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>

namespace velka::gl {

namespace {

bool has_extension(const char* extensions, const char* name) {
  return extensions && std::strstr(extensions, name) != nullptr;
}

// The display comes back already initialised, so the caller owes it an eglTerminate. When the
// surfaceless display cannot be initialised, the default one is tried next.
EGLDisplay open_display() {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (has_extension(client, "EGL_MESA_platform_surfaceless")) {
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
  }
  EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
  return EGL_NO_DISPLAY;
}

}  // namespace

std::optional<std::string> read_gl_renderer() {
  EGLDisplay display = open_display();
  if (display == EGL_NO_DISPLAY) return std::nullopt;
  std::optional<std::string> renderer;
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                      EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  // eglChooseConfig also succeeds when nothing matches, so the count has to be checked before
  // config is used.
  if (eglBindAPI(EGL_OPENGL_ES_API) && eglChooseConfig(display, config_attributes, &config, 1, &configs) &&
      configs > 0) {
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
    if (context != EGL_NO_CONTEXT) {
      // Without a surface where EGL_KHR_surfaceless_context allows it, else a 1×1 pbuffer.
      const EGLint pbuffer_attributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
      EGLSurface surface = has_extension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")
                               ? EGL_NO_SURFACE
                               : eglCreatePbufferSurface(display, config, pbuffer_attributes);
      if (eglMakeCurrent(display, surface, surface, context)) {
        // The string belongs to the driver, so it is copied while the context is still current.
        if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = name;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      }
      if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
      eglDestroyContext(display, context);
    }
  }
  eglTerminate(display);
  return renderer;
}

}  // namespace velka::gl
