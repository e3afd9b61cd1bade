/*
 * Sets up and tears down what a multi-pass effect needs around its own fragment text. SetupEffect
 * adds the shared parameters and builds the main, pre and state sources; GLInit later compiles
 * those texts and the fixed passes, and GLRelease frees the GL objects and resets the bookkeeping
 * tied to them. The Enable calls only record choices that the later steps read, so their order
 * matters. Programs lists the same texts that compilation uses, because both go through
 * EffectProgram and MaskMotionShader.
 */
#include "fx_base.h"

#include <algorithm>

#include "shader_assembly.h"
#include "shader_text.h"
#include "shaders_embedded.h"

namespace fx {

using ffglqs::ParamOption;
using ffglqs::ParamRange;

FXBase::FXBase() = default;
FXBase::~FXBase() = default;

// Must run before SetupEffect, which builds the pre source only if pre_ is already set. Negative
// sizes become 0, so (-5, 256) is kept as 0 by 256.
void FXBase::EnablePre(int fixedWidth, int fixedHeight) {
  pre_ = true;
  preFixedW_ = std::max(0, fixedWidth);
  preFixedH_ = std::max(0, fixedHeight);
}

void FXBase::EnableState() { state_ = true; }

// The upper limit matches the four entries of history_. Asking for 0 still gives one and asking
// for 9 gives four; only an effect that never calls this keeps the count at 0, which Programs and
// GLInit take as no history.
void FXBase::EnableHistory(int count) { historyCount_ = std::clamp(count, 1, 4); }

// Runs once the effect has declared its own parameters and made its Enable and SetBrandFlag calls,
// since all of these are read here. A parameter added afterwards would miss the display-name loop.
void FXBase::SetupEffect(const std::string& fragmentSource, bool make3D, int defaultMaterial, int maskDefault) {
  defaultMaterial_ = std::clamp(defaultMaterial, 0, 9);
  make3D_ = make3D;

  // An effect that declares its own Motion_Sens gets none of the four shared motion parameters,
  // and this block then leaves the reveal wrapper and the motion field off.
  if (!HasParam("Motion_Sens")) {
    motionReveal_ = true;
    AddParam(ParamOption::Create("Motion_Mode", {"No Motion", "Motion"}, 0));
    AddParam(ParamRange::Create("Motion", 1.f, {0.f, 1.f}));
    AddParam(ParamRange::Create("Motion_Sens", 0.6f, {0.f, 1.f}));
    AddParam(ParamRange::Create("Motion_Decay", 0.92f, {0.f, 0.99f}));
    motionFields_ = true;
  }
  genericInertia_ = UsesGenericInertia(fragmentSource);
  if (make3D) AddParam(ParamRange::Create("Studio_3D", 0.f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Debris", 0.35f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Collide", 1.f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Ground", 1.f, {0.f, 1.f}));
  // The option starts at None whatever the caller passed; the requested default is only kept in
  // defaultMaterial_.
  AddParam(ParamOption::Create("Material",
                               {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire",
                                "Light", "Sparks", "Sand Dust", "Digital"},
                               0));
  AddParam(ParamRange::Create("Edge_Smooth", 0.8f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Inertia", 1.f, {0.f, 2.f}));
  // maskDefault sets two options: 2 starts with Full Frame and Alpha, 1 with Person and Luma Key,
  // and other values with Person and Alpha.
  AddParam(ParamOption::Create("Scope", {"Full Frame", "Person"}, maskDefault == 2 ? 0 : 1));
  AddParam(ParamOption::Create("Mask_Source", {"Alpha (Mattekin)", "Luma Key"}, maskDefault == 1 ? 1 : 0));
  AddParam(ParamRange::Create("Luma_Key", 0.12f, {0.f, 1.f}));
  AddParam(ParamOption::Create("Render_Scale", {"Auto", "Full", "75%", "50%"}, 0));

  // Only the displayed name changes, so Studio_3D is shown as "Studio 3D" while code such as
  // SwitchesInUse keeps looking it up with the underscore.
  for (const auto& p : GetParams()) {
    std::string shown = p->GetName();
    std::replace(shown.begin(), shown.end(), '_', ' ');
    p->SetDisplayName(shown);
  }

  SetFragmentShader(AssembleMainSource(fragmentSource, {genericInertia_, make3D_, motionReveal_, brand_}));
  if (pre_) preSource_ = AssemblePreSource(fragmentSource);
  if (state_) stateSource_ = AssembleStateSource(fragmentSource);
}

// A switch can only take a piece away: relight has no effect when the effect was set up without
// make3D. Generic inertia has no switch and stays as SetupEffect found it.
std::string FXBase::MainFragmentText(const std::string& effectSource, MainSwitches switches) const {
  return ffglqs::AssembleFragmentProgram(
      GetParams(), AssembleMainSource(effectSource, {genericInertia_, make3D_ && switches.relight,
                                                     motionReveal_ && switches.reveal, brand_ && switches.screenLogo}));
}

// The same tests as the wrapper's, on the same values.
MainSwitches FXBase::SwitchesInUse() const {
  // For an unbranded effect with Studio_3D at 0, Motion_Mode on Motion and Motion at 1, only
  // reveal is set, so Index() gives 2.
  MainSwitches switches;
  switches.relight = make3D_ && ParamValue("Studio_3D", 0.f) > 0.001f;
  switches.reveal = motionReveal_ && ParamValue("Motion_Mode", 0.f) > 0.5f && ParamValue("Motion", 0.f) > 0.001f;
  switches.screenLogo = brand_ && ScreenLogoPlaced();
  return switches;
}

namespace {
std::string_view PassShader(const char* name) { return shaders::file(name); }
bool CompilePass(ffglex::ShaderProgram& program, const char* fragmentName) {
  return program.Compile(PassShader("pass/vertex.glsl"), PassShader(fragmentName));
}
// The mask pass writing the motion field in the same draw.
std::string MaskMotionShader() { return WithDefine(PassShader("pass/mask.glsl"), "FIELD_MOTION"); }
}  // namespace

ffglqs::ProgramText FXBase::EffectProgram(const char* name, const std::string& source) const {
  return {name, std::string(ffglqs::EffectVertexShader()), ffglqs::AssembleFragmentProgram(GetParams(), source)};
}

std::vector<ffglqs::ProgramText> FXBase::Programs() const {
  // The base class's programs come first, then the optional ones under the same conditions GLInit
  // uses. The reveal and blit passes are listed too, although GLInit does not compile them.
  std::vector<ffglqs::ProgramText> programs = Effect::Programs();
  if (!stateSource_.empty()) programs.push_back(EffectProgram("state", stateSource_));
  if (!preSource_.empty()) programs.push_back(EffectProgram("pre", preSource_));
  std::vector<const char*> passes = {"blur", "physics_inputs", "physics", "stab", "edge", "blit", "reveal"};
  if (!motionFields_) passes.push_back("mask");  // else the mask program that writes motion too
  if (historyCount_ >= 1) passes.push_back("copy");
  if (genericInertia_) passes.push_back("inertia_prefilter");
  for (const char* pass : passes) {
    const std::string file = std::string("pass/") + pass + ".glsl";
    programs.push_back({std::string("pass_") + pass, std::string(PassShader("pass/vertex.glsl")),
                        std::string(PassShader(file.c_str()))});
  }
  if (motionFields_) programs.push_back({"pass_mask_motion", std::string(PassShader("pass/vertex.glsl")), MaskMotionShader()});
  for (ffglqs::ProgramText& debris : DebrisPrograms()) programs.push_back(std::move(debris));
  return programs;
}

// The chain stops at the first program that fails and the whole call then reports failure. An
// optional program that is not wanted counts as success through its leading test, so an empty
// preSource_ never reaches the compiler.
ffgl::FFResult FXBase::GLInit() {
  auto effectProgram = [this](ffglex::ShaderProgram& program, const std::string& source) {
    // The name is only a label for the Programs list, so it stays empty here.
    const ffglqs::ProgramText text = EffectProgram("", source);
    return program.Compile(text.vertex, text.fragment);
  };
  // Just one of the two mask programs is compiled, depending on whether the mask draw also has to
  // write the motion field.
  bool ok = (motionFields_ ? motionProgram_.Compile(PassShader("pass/vertex.glsl"), MaskMotionShader())
                           : CompilePass(maskProgram_, "pass/mask.glsl")) &&
            CompilePass(blurProgram_, "pass/blur.glsl") &&
            (stateSource_.empty() || effectProgram(stateProgram_, stateSource_)) &&
            (preSource_.empty() || effectProgram(preProgram_, preSource_)) &&
            (historyCount_ < 1 || CompilePass(historyCopy_, "pass/copy.glsl")) &&
            CompilePass(physicsInputsProgram_, "pass/physics_inputs.glsl") &&
            CompilePass(physicsProgram_, "pass/physics.glsl") && CompilePass(stabProgram_, "pass/stab.glsl") &&
            CompilePass(edgeProgram_, "pass/edge.glsl") &&
            (!genericInertia_ || CompilePass(inertiaProgram_, "pass/inertia_prefilter.glsl"));
  return ok ? ffgl::FF_SUCCESS : ffgl::FF_FAIL;
}

// Releases the whole set without asking which options were on, so a new program or target member
// has to be added here as well. The context that owns the objects must be current.
void FXBase::GLRelease() {
  for (ffglex::ShaderProgram* p : {&maskProgram_, &blurProgram_, &motionProgram_, &physicsInputsProgram_, &physicsProgram_, &stabProgram_,
                                   &edgeProgram_, &revealProgram_, &blitProgram_, &historyCopy_, &stateProgram_,
                                   &preProgram_, &inertiaProgram_})
    p->Release();
  for (TargetPair* t : {&stab_, &edge_, &reveal_, &mask_, &motion_, &physics_, &spring_, &stateTargets_}) t->Release();
  for (RenderTarget& t : history_) t.Release();
  preTarget_.Release();
  inertiaTarget_.Release();
  physicsInputs_.Release();
  physicsDraw_.Release();
  maskMotionDraw_.Release();
  scaledRef_.Release();
  debris_.Release();
  perf_.Release();
  // The remembered sizes go back to zero together with the targets, so no old size describes
  // storage that is gone. The times return to -1, their initial value.
  stabActive_ = revealActive_ = false;
  fieldW_ = fieldH_ = stabW_ = stabH_ = historyW_ = historyH_ = stateW_ = stateH_ = preW_ = preH_ = 0;
  scaledW_ = scaledH_ = 0;
  lastCapture_ = -1.0;
  lastStateTime_ = -1.0;
  historyNext_ = 0;
  // Clearing the latches lets a lazily compiled program that failed be tried again after the next
  // GLInit.
  revealFailed_ = blitFailed_ = false;
}

}  // namespace fx
