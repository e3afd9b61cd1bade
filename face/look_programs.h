// One overlay program per look, each built with only its own drawing path and only the wrapper's
// parts the frame uses (relighting, motion reveal, screen logo). Software rasterisers run both
// sides of branches they cannot prove uniform, so with the whole dispatch in one program every look
// would pay for all the others, and every frame for parts switched off. The programs are built on
// first use through the process-wide program cache, so instances on one context share them; a look
// whose program fails to build keeps drawing with the full program. Each look also has a faceless
// program: the same drawing where no face reaches, its loops over faces gone, for the parts of the
// pass no face can touch.
#pragma once
#include <functional>
#include <string>

#include "fx_base.h"
#include "shader_program.h"

namespace face {

inline constexpr int kLookCount = 11;  // Style entries

// The Style index a Style value draws: rounded, and Surveillance for anything outside the list.
int LookOf(float style);

class LookPrograms {
 public:
  using Parts = fx::MainParts;
  using FragmentText = std::function<std::string(int look, Parts parts, bool faceless)>;
  // Puts the program of `look` with `parts` into `main` (the full program goes back into its slot),
  // building it with fragmentText(look, parts, false) on first use. Returns true when `main` now
  // holds a different program.
  bool Select(int look, Parts parts, ffglex::ShaderProgram& main, const FragmentText& fragmentText);
  // The faceless program of `look` with `parts`, built on first use; nullptr when it fails to build.
  ffglex::ShaderProgram* Faceless(int look, Parts parts, const FragmentText& fragmentText);
  // Releases every program held here, including the full program while a look's program is out in
  // main (the caller releases main itself).
  void Release();

 private:
  static constexpr int kSlots = fx::kMainPartSets * kLookCount;  // look * sets + parts
  ffglex::ShaderProgram slots_[kSlots], faceless_[kSlots];
  bool failed_[kSlots] = {}, facelessFailed_[kSlots] = {};
  int active_ = -1;  // the slot whose program is in main; it holds the full program meanwhile
};

}  // namespace face
