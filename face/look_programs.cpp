#include "look_programs.h"

#include <cmath>

#include "shader_text.h"

namespace face {

int LookOf(float style) {
  int look = int(std::lround(style));
  return look >= 0 && look < kLookCount ? look : 0;
}

bool LookPrograms::Select(int look, bool relit, ffglex::ShaderProgram& main,
                          const std::function<std::string(int, bool)>& fragmentText) {
  const int slot = 2 * look + (relit ? 1 : 0);
  if (slot == active_) return false;
  if (!slots_[slot].IsReady() && !failed_[slot])
    failed_[slot] = !slots_[slot].Compile(ffglqs::EffectVertexShader(), fragmentText(look, relit));
  if (failed_[slot] && active_ < 0) return false;
  if (active_ >= 0) main.Swap(slots_[active_]);  // the full program back into main
  active_ = -1;
  if (!failed_[slot]) {
    main.Swap(slots_[slot]);
    active_ = slot;
  }
  return true;
}

void LookPrograms::Release() {
  for (ffglex::ShaderProgram& p : slots_) p.Release();
  for (bool& f : failed_) f = false;
  active_ = -1;
}

}  // namespace face
