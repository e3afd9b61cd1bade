/*
 * Keeps a lazily built program per look and switch set, and exchanges them with the caller's main
 * program. While active_ is not negative, that slot holds the full program, and every exchange has
 * to preserve this.
 */
#include "look_programs.h"

#include <cmath>

#include "shader_text.h"

namespace face {

int LookOf(float style) {
  // Rounds halves away from zero: 2.5 gives 3, while 10.5 gives 11, which is off the list and
  // becomes 0.
  int look = int(std::lround(style));
  return look >= 0 && look < kLookCount ? look : 0;
}

namespace {
int SlotOf(int look, LookPrograms::Switches switches) { return fx::kMainSwitchSets * look + switches.Index(); }
}  // namespace

bool LookPrograms::Select(int look, Switches switches, ffglex::ShaderProgram& main, const FragmentText& fragmentText) {
  const int slot = SlotOf(look, switches);
  if (slot == active_) return false;
  if (!slots_[slot].IsReady() && !failed_[slot])
    failed_[slot] = !slots_[slot].Compile(ffglqs::EffectVertexShader(), fragmentText(look, switches, false));
  // A failed build is remembered until Release rather than retried each frame. Here main already
  // holds the full program, so nothing changes.
  if (failed_[slot] && active_ < 0) return false;
  // This must come before the next swap, or the full program would end up in the wrong slot.
  if (active_ >= 0) main.Swap(slots_[active_]);  // the full program back into main
  active_ = -1;
  if (!failed_[slot]) {
    main.Swap(slots_[slot]);
    active_ = slot;
  }
  return true;
}

ffglex::ShaderProgram* LookPrograms::Faceless(int look, Switches switches, const FragmentText& fragmentText) {
  const int slot = SlotOf(look, switches);
  ffglex::ShaderProgram& program = faceless_[slot];
  if (!program.IsReady() && !facelessFailed_[slot])
    facelessFailed_[slot] = !program.Compile(ffglqs::EffectVertexShader(), fragmentText(look, switches, true));
  return program.IsReady() ? &program : nullptr;
}

void LookPrograms::Release() {
  for (ffglex::ShaderProgram& p : slots_) p.Release();
  for (ffglex::ShaderProgram& p : faceless_) p.Release();
  for (bool& f : failed_) f = false;
  for (bool& f : facelessFailed_) f = false;
  active_ = -1;
}

}  // namespace face
