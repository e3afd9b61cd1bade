/*
 * Builds the fragment source in declaration order: embedded header, parameter uniforms, then the
 * effect text, which can therefore use everything above it.
 */
#include "shader_text.h"

#include "shaders_embedded.h"

namespace ffglqs {

std::string AssembleFragmentProgram(const std::vector<std::shared_ptr<Param>>& params, std::string_view effectText) {
  std::string out(shaders::file("sdk/fragment_header.glsl"));
  for (const auto& p : params) out += p->UniformDeclaration() + "\n";
  out += effectText;
  return out;
}

std::string_view EffectVertexShader() { return shaders::file("sdk/effect_vertex.glsl"); }

}  // namespace ffglqs
