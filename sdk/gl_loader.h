#pragma once

namespace ffglex {
// Loads the GL entry points once per process (GLEW on Linux, our own pointers on Windows). Works
// whether the host's context is EGL, GLX or WGL. Returns false when core entry points the plug-in
// needs are missing.
bool LoadGLEntryPoints();
}  // namespace ffglex
