// Every GL program the plug-in can build, with the pass-through effect's, each once: what
// glintmask-shaders writes out and the program tests compile.
#pragma once
#include <vector>

#include "plugin.h"

namespace host {

// The programs of `plugin` in its order, then the pass-through's; a program built under two names is
// listed under the first.
std::vector<ffglqs::ProgramText> ShippedPrograms(const ffglqs::Plugin& plugin);

}  // namespace host
