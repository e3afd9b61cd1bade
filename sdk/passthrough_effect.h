// The pass-through effect: the host's input drawn unchanged by the quick-start effect's main program.
// The baseline frame costs are measured against, and the host's colour round trip is checked with.
#pragma once
#include <string>

#include "plugin.h"
#include "shaders_embedded.h"

namespace ffglqs {

class PassThroughEffect : public Effect {
 public:
  PassThroughEffect() { SetFragmentShader(std::string(shaders::file("passthrough.glsl"))); }
};

}  // namespace ffglqs
