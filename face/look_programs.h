// One overlay program per look, each built with only its own drawing path and only the wrapper's
// switches the frame uses (relighting, motion reveal, screen logo). Software rasterisers run both
// sides of branches they cannot prove uniform, so with the whole dispatch in one program every look
// would pay for all the others, and every frame for switches that are off. The programs are built on
// first use through the process-wide program cache, so instances on one context share them; a look
// whose program fails to build keeps drawing with the full program. Each look also has a faceless
// program: the same drawing where no face reaches, its loops over faces gone, for the tiles of the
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
  using Switches = fx::MainSwitches;
  using FragmentText = std::function<std::string(int look, Switches switches, bool faceless)>;
  // Puts the program of `look` with `switches` into `main` (the full program goes back into its slot),
  // building it with fragmentText(look, switches, false) on first use. Returns true when `main` now
  // holds a different program.
  bool Select(int look, Switches switches, ffglex::ShaderProgram& main, const FragmentText& fragmentText);
  // The faceless program of `look` with `switches`, built on first use; nullptr when it fails to build.
  ffglex::ShaderProgram* Faceless(int look, Switches switches, const FragmentText& fragmentText);
  // Releases every program held here, including the full program while a look's program is out in
  // main (the caller releases main itself).
  void Release();

 private:
  static constexpr int kSlots = fx::kMainSwitchSets * kLookCount;  // look * sets + switches
  ffglex::ShaderProgram slots_[kSlots], faceless_[kSlots];
  bool failed_[kSlots] = {}, facelessFailed_[kSlots] = {};
  int active_ = -1;  // the slot whose program is in main; it holds the full program meanwhile
};

}  // namespace face
