// The GL API as the plug-in sees it: GLEW's declarations, entry points loaded once per process.
#pragma once
#include <GL/glew.h>
