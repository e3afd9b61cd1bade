// The face overlay shader text: the shared part (uniforms, helpers, default path, dispatch) followed
// by one file per look.
#pragma once
#include <string>

namespace face {

// The whole dispatch, or with look >= 0 a text that draws only that Style index; `faceless`, a
// text that draws that look where no face reaches.
std::string OverlaySource(int look = -1, bool faceless = false);

}  // namespace face
