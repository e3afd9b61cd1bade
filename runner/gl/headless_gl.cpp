#include "headless_gl.h"

#include <dlfcn.h>
#include <link.h>

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

HeadlessGL::~HeadlessGL() {
  if (!display_) return;
  EGLDisplay dpy = static_cast<EGLDisplay>(display_);
  eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) eglDestroyContext(dpy, static_cast<EGLContext>(context_));
  eglTerminate(dpy);
}

bool HeadlessGL::create(int major, int minor, bool debug) {
  auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay dpy = get_platform_display
                       ? get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                       : EGL_NO_DISPLAY;
  if (dpy == EGL_NO_DISPLAY) { error_ = "EGL: no surfaceless display"; return false; }
  EGLint vmaj = 0, vmin = 0;
  if (!eglInitialize(dpy, &vmaj, &vmin)) { error_ = "EGL: eglInitialize failed"; return false; }
  display_ = dpy;
  if (!eglBindAPI(EGL_OPENGL_API)) { error_ = "EGL: OpenGL API not available"; return false; }
  const EGLint cfg_attr[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig cfg = nullptr;
  EGLint n = 0;
  if (!eglChooseConfig(dpy, cfg_attr, &cfg, 1, &n) || n < 1) cfg = nullptr;  // surfaceless needs none
  const EGLint ctx_attr[] = {EGL_CONTEXT_MAJOR_VERSION, major, EGL_CONTEXT_MINOR_VERSION, minor,
                             EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                             EGL_CONTEXT_OPENGL_DEBUG, debug ? EGL_TRUE : EGL_FALSE, EGL_NONE};
  EGLContext ctx = eglCreateContext(dpy, cfg, EGL_NO_CONTEXT, ctx_attr);
  if (ctx == EGL_NO_CONTEXT) {
    char buf[96];
    snprintf(buf, sizeof buf, "EGL: cannot create an OpenGL %d.%d core context (0x%x)", major, minor, eglGetError());
    error_ = buf;
    return false;
  }
  context_ = ctx;
  if (!make_current()) { error_ = "EGL: eglMakeCurrent failed"; return false; }
  return true;
}

bool HeadlessGL::make_current() const {
  return display_ && eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                                    static_cast<EGLContext>(context_));
}

void HeadlessGL::release_current() const {
  if (display_) eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

namespace {

// Our GLEW is linked in. A plug-in linked to the system's shared GLEW that leaves initialising it to
// its host (as plug-ins built with the FFGL SDK may) finds that one initialised too: every shared GLEW
// the process has loaded (in a plug-in's own scope too) is initialised.
void initialise_shared_glew() {
  std::vector<std::string> loaded;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        const size_t slash = name.find_last_of('/');
        if (name.compare(slash == std::string::npos ? 0 : slash + 1, 10, "libGLEW.so") == 0)
          static_cast<std::vector<std::string>*>(data)->push_back(name);
        return 0;
      },
      &loaded);
  for (const std::string& name : loaded) {
    void* library = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (!library) continue;
    using GlewInit = GLenum (*)();
    auto init = reinterpret_cast<GlewInit>(dlsym(library, "glewInit"));
    auto* experimental = static_cast<GLboolean*>(dlsym(library, "glewExperimental"));
    if (init) {
      if (experimental) *experimental = GL_TRUE;
      init();
      for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {}
    }
    dlclose(library);  // the plug-in that loaded it keeps it
  }
}

}  // namespace

bool load_gl_entry_points() {
  glewExperimental = GL_TRUE;
  // Under EGL glewInit loads the GL entry points, then reports that there is no GLX display.
  GLenum err = glewInit();
  glGetError();  // GLEW's extension probing may leave GL_INVALID_ENUM on core contexts
  initialise_shared_glew();
  return (err == GLEW_OK || err == GLEW_ERROR_NO_GLX_DISPLAY) && glCreateProgram && glGenFramebuffers && glFenceSync;
}

namespace {

std::mutex gDebugMutex;
std::vector<std::string> gDebugMessages;

const char* debug_type_name(GLenum type) {
  switch (type) {
    case GL_DEBUG_TYPE_ERROR: return "error";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "undefined behaviour";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "deprecated behaviour";
    case GL_DEBUG_TYPE_PORTABILITY: return "portability";
    case GL_DEBUG_TYPE_PERFORMANCE: return "performance";
    default: return nullptr;  // other notes, markers and groups are no fault
  }
}

void GLAPIENTRY keep_debug_message(GLenum source, GLenum type, GLuint, GLenum, GLsizei length, const GLchar* message,
                                   const void*) {
  // The shader compiler's reports come back through the programs' info logs, where the program
  // cache and the program tests read them.
  const char* kind = debug_type_name(type);
  if (!kind || !message || source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
  std::string line = std::string(kind) + ": " + (length >= 0 ? std::string(message, size_t(length)) : message);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  std::lock_guard lock(gDebugMutex);
  gDebugMessages.push_back(std::move(line));
}

}  // namespace

bool start_gl_debug_log() {
  // Taken from the driver by name: the plug-in's own GL stays within 4.1 core, where this is an
  // extension (KHR_debug).
  auto callback = reinterpret_cast<PFNGLDEBUGMESSAGECALLBACKPROC>(eglGetProcAddress("glDebugMessageCallback"));
  auto control = reinterpret_cast<PFNGLDEBUGMESSAGECONTROLPROC>(eglGetProcAddress("glDebugMessageControl"));
  GLint flags = 0;
  glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
  if (!callback || !control || !(flags & GL_CONTEXT_FLAG_DEBUG_BIT)) return false;
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  control(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
  callback(keep_debug_message, nullptr);
  return true;
}

std::vector<std::string> take_gl_debug_messages() {
  std::lock_guard lock(gDebugMutex);
  return std::exchange(gDebugMessages, {});
}
