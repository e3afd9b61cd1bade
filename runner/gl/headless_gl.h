// An OpenGL core context without a display: EGL's surfaceless platform (Mesa llvmpipe here); on
// Windows a hidden window's WGL context (headless_gl_windows.cpp).
// Used by the headless host program, the tests and the benchmarks.
#pragma once
#include <string>
#include <vector>

class HeadlessGL {
 public:
  HeadlessGL() = default;
  HeadlessGL(const HeadlessGL&) = delete;
  HeadlessGL& operator=(const HeadlessGL&) = delete;
  ~HeadlessGL();

  // Creates a core context of at least the given version and makes it current; with `debug` a
  // debug context, whose driver reports what it sees through start_gl_debug_log.
  // On failure returns false and leaves the reason in error().
  bool create(int major = 4, int minor = 1, bool debug = false);
  bool make_current() const;
  void release_current() const;
  void* context() const { return context_; }
  const std::string& error() const { return error_; }

 private:
  void* display_ = nullptr;  // EGLDisplay; on Windows the window's device context
  void* window_ = nullptr;   // Windows only: the hidden window
  void* context_ = nullptr;
  std::string error_;
};

// Loads the GL entry points into this process's GLEW (on Windows, this module's own pointers), as VJ hosts do for plug-ins built with the
// FFGL SDK (they call GL through the shared GLEW library without initialising it). Call with a
// context current. Returns false when core entry points are missing.
bool load_gl_entry_points();

// The driver's debug output (KHR_debug) of the current context, created with debug on: from now on
// every error, undefined, deprecated or non-portable behaviour and performance warning it reports
// is kept, one readable line each ("error: GL_INVALID_ENUM in glGetIntegerv(...)"), until taken.
// Messages come while the call that caused them runs. False when the context offers no debug output.
bool start_gl_debug_log();
// The lines kept since the last call, oldest first.
std::vector<std::string> take_gl_debug_messages();
