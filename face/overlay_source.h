// The face overlay shader text: the shared part (uniforms, helpers, default path, dispatch) followed
// by one file per look.
#pragma once
#include <string>

namespace face {

std::string OverlaySource();

}  // namespace face
