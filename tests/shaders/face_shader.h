// The face overlay as the plug-in assembles it, for shader tests: the parameter header, the
// overlay text (whole dispatch or one look) and the face effect's wrapper flags.
#pragma once
#include <string>

#include "fx/shader_assembly.h"
#include "glsl_harness.h"

namespace face_test {

// Standard uniforms and the face effect's 60 parameters in host order.
std::string FaceHeader();
// The overlay text: the whole dispatch (look -1) or one look's program text.
const std::string& Overlay(int look = -1);
fx::WrapperFlags FaceFlags();
// The complete main program text for a look, as the plug-in builds it.
std::string MainProgramText(int look = -1);
// Sets every parameter uniform of the face effect to its default.
void SetDefaults(const glsl_test::Program& p);

}  // namespace face_test
