#include "gl_loader.h"

#include <mutex>

#include "gl.h"

namespace ffglex {

namespace {
bool CoreEntryPointsPresent() {
  // A sample from each GL feature the plug-in relies on: programs, vertex arrays, framebuffers,
  // float textures, pixel-pack buffers with fences, queries.
  return glCreateProgram && glShaderSource && glUniform4fv && glGenVertexArrays && glGenBuffers && glMapBufferRange &&
         glGenFramebuffers && glCheckFramebufferStatus && glActiveTexture && glFenceSync && glClientWaitSync &&
         glGenQueries && glQueryCounter;
}
}  // namespace

bool LoadGLEntryPoints() {
  static std::mutex mutex;
  static bool loaded = false;
  std::lock_guard lock(mutex);
  if (loaded) return true;
#ifdef _WIN32
  gl_windows::load_gl_functions();
#else
  glewExperimental = GL_TRUE;
  // Under EGL, glewInit loads the core entry points and then reports that there is no GLX display;
  // only the entry points themselves decide success. A failed attempt is retried by the next instance.
  glewInit();
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {}  // extension probing leaves GL_INVALID_ENUM on core contexts
#endif
  loaded = CoreEntryPointsPresent();
  return loaded;
}

}  // namespace ffglex
