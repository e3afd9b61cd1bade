#include "look_programs.h"

#include <cmath>

#include "shader_text.h"

namespace face {

int LookOf(float style) {
  int look = int(std::lround(style));
  return look >= 0 && look < kLookCount ? look : 0;
}

bool LookPrograms::Select(int look, ffglex::ShaderProgram& main,
                          const std::function<std::string(int)>& fragmentText) {
  if (look == active_) return false;
  if (!slots_[look].IsReady() && !failed_[look])
    failed_[look] = !slots_[look].Compile(ffglqs::EffectVertexShader(), fragmentText(look));
  if (failed_[look] && active_ < 0) return false;
  if (active_ >= 0) main.Swap(slots_[active_]);  // the full program back into main
  active_ = -1;
  if (!failed_[look]) {
    main.Swap(slots_[look]);
    active_ = look;
  }
  return true;
}

void LookPrograms::Release() {
  for (ffglex::ShaderProgram& p : slots_) p.Release();
  for (bool& f : failed_) f = false;
  active_ = -1;
}

}  // namespace face
