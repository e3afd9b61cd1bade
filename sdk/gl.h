// The GL API as the plug-in sees it, entry points loaded once per process: GLEW's declarations on
// Linux; on Windows, where no GLEW is at hand, the Khronos core-profile declarations with every
// function a pointer of our own (gl_windows.h).
#pragma once
#ifdef _WIN32
#include "sdk/gl_windows.h"
#else
#include <GL/glew.h>
#endif
