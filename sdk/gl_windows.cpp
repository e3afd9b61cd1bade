/*
 * Expands one function list twice, first to define the pointers as null, then to fill them from
 * the current context; loading again overwrites them all.
 */
#include "sdk/gl_windows.h"

#include <windows.h>

#include <cstdint>

#define GLINTMASK_DEFINE(type, name) type name = nullptr;
GLINTMASK_GL_FUNCTIONS(GLINTMASK_DEFINE)
#undef GLINTMASK_DEFINE

namespace gl_windows {

void* proc_address(const char* name) {
  PROC p = wglGetProcAddress(name);
  const intptr_t code = reinterpret_cast<intptr_t>(p);
  if (code >= -1 && code <= 3) {
    // GetModuleHandleA finds only a DLL already loaded and adds no reference, so there is nothing
    // to release.
    HMODULE opengl = GetModuleHandleA("opengl32.dll");
    return opengl ? reinterpret_cast<void*>(GetProcAddress(opengl, name)) : nullptr;
  }
  return reinterpret_cast<void*>(p);
}

int load_gl_functions() {
  int found = 0;
#define GLINTMASK_LOAD(type, name)                      \
  name = reinterpret_cast<type>(proc_address(#name)); \
  found += name != nullptr;
  GLINTMASK_GL_FUNCTIONS(GLINTMASK_LOAD)
#undef GLINTMASK_LOAD
  return found;
}

}  // namespace gl_windows
