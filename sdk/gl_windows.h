// OpenGL on Windows: the Khronos core-profile declarations (GL/glcorearb.h) and, generated from the
// same header at configure time, one pointer per core function (`glName` is `glintmask_glName`).
// Each module (the plug-in, the headless host) holds its own pointers and fills them once with a
// context current.
#pragma once
#ifndef APIENTRY
// glcorearb.h would otherwise include <windows.h> only for this calling-convention word.
#define APIENTRY __stdcall
#define GLINTMASK_OWN_APIENTRY
#endif
#include <GL/glcorearb.h>
#ifdef GLINTMASK_OWN_APIENTRY
#undef APIENTRY
#undef GLINTMASK_OWN_APIENTRY
#endif

#include "gl_entry_points.h"

namespace gl_windows {

// Address of a GL function for the context current on this thread: wglGetProcAddress, and for what
// it does not give (it answers 0, 1, 2, 3 or -1 for the GL 1.1 functions), opengl32.dll's export.
// nullptr when neither has it.
void* proc_address(const char* name);

// Fills every core function pointer from the current context. Returns how many were found; the
// ones a context lacks stay null.
int load_gl_functions();

}  // namespace gl_windows
