// Texts of the effect programs: the standard header every fragment program starts with, one uniform
// line per parameter, and the effect vertex stage that scales the quad's uv by maxUV.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "param.h"

namespace ffglqs {

// Standard declarations, then one uniform declaration per parameter in host order, then the effect text.
std::string AssembleFragmentProgram(const std::vector<std::shared_ptr<Param>>& params, std::string_view effectText);

std::string_view EffectVertexShader();

}  // namespace ffglqs
