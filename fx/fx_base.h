// The shared multi-pass effect engine. An effect declares its parameters, picks the passes it wants
// (EnablePre, EnableState, EnableHistory) and calls SetupEffect with its fragment text; the engine adds
// the shared parameters, wraps the text into the main, pre and state programs and runs the fixed pass
// sequence every frame: stab, fields, hist, pre, state, main, then the blit or the debris layer, and
// keeps the optional performance log.
#pragma once
#include <string>

#include "debris.h"
#include "frame_math.h"
#include "pass_times.h"
#include "perf_log.h"
#include "plugin.h"
#include "render_target.h"
#include "shared_target_pool.h"

namespace fx {

// The main program's wrapper switches: the relighting (Studio 3D above zero), the motion reveal
// ("Motion" mode with Motion above zero) and the screen logo (a logo placed on the screen).
struct MainSwitches {
  bool relight = true, reveal = true, screenLogo = true;
  int Index() const { return (relight ? 1 : 0) | (reveal ? 2 : 0) | (screenLogo ? 4 : 0); }
};
inline constexpr int kMainSwitchSets = 8;

class FXBase : public ffglqs::Effect {
 public:
  FXBase();
  ~FXBase() override;

  // The main program, the pre and state programs, the passes and debris.
  std::vector<ffglqs::ProgramText> Programs() const override;

 protected:
  // Construction.
  void SetupEffect(const std::string& fragmentSource, bool make3D, int defaultMaterial, int maskDefault);
  void EnablePre(int fixedWidth = 0, int fixedHeight = 0);
  void EnableState();
  void EnableHistory(int count);
  void SetBrandFlag() { brand_ = true; }
  // Where the performance log finds its switch and clock (the system's unless replaced).
  void SetPerfEnvironment(const PerfEnvironment& env) { perfEnv_ = &env; }

  // Lifecycle.
  ffgl::FFResult GLInit() override;
  ffgl::FFResult RenderFrame(const ffgl::ProcessOpenGLStruct* pGL) override;
  void GLRelease() override;

  // Hooks for derived effects; the main program is bound around BeforeMainDraw, DrawMain and
  // AfterMainDraw. DrawMain draws the pass: the quad over the whole viewport unless replaced (it
  // leaves the main program bound).
  virtual void BeforeMainDraw() {}
  virtual void DrawMain(const ffglex::ScreenQuad& quad) { quad.Draw(); }
  virtual void AfterMainDraw() {}
  virtual void AfterFields() {}
  virtual void BrandBind(GLuint program) {}
  virtual void BrandUnbind() {}

  bool HasParam(const std::string& name) const { return FindParam(name) != nullptr; }

  // The complete main-program fragment text for another version of the effect's source, wrapped
  // exactly as SetupEffect wrapped the original (for effects that build variants of their program),
  // with only the pieces `switches` turns on.
  std::string MainFragmentText(const std::string& effectSource, MainSwitches switches = {}) const;
  // The switches this frame's picture needs: a program built with only those draws the same picture.
  MainSwitches SwitchesInUse() const;
  // Whether a logo may be placed on the screen (the brand layer says where it is placed).
  virtual bool ScreenLogoPlaced() const { return brand_; }
  // The pre pass's output of this frame (0 when there is none).
  GLuint PreTexture() const { return preTarget_.Present() ? preTarget_.texture : 0; }

  // Configuration and flags.
  int defaultMaterial_ = 0;
  bool brand_ = false;
  bool motionFields_ = false;
  bool state_ = false;
  bool stabActive_ = false, revealActive_ = false;

  // Source texts assembled by SetupEffect.
  std::string preSource_, stateSource_;

 private:
  struct FrameInputs;
  // A program of the effect's own text (pre, state) over the effect vertex stage, as built.
  ffglqs::ProgramText EffectProgram(const char* name, const std::string& source) const;
  bool EnsureFieldTargets(Size field);
  GLuint StabPass(const FrameInputs& in);
  void FieldPasses(const FrameInputs& in);
  void HistoryPass(const FrameInputs& in);
  void PrePass(const FrameInputs& in);
  void StatePass(const FrameInputs& in);
  void DrawPass(ffglex::ShaderProgram& program, const RenderTarget& target) const;
  // False when the debris composite could not be drawn this frame.
  bool DebrisPass(const FrameInputs& in);
  // The copy program of the blit, compiled on first need (false once it failed).
  bool BlitReady();
  // Draws `image` over the host viewport.
  void Blit(const FrameInputs& in, const RenderTarget& image);

  // Blit.
  ffglex::ShaderProgram blitProgram_;
  SharedTargetRef scaledRef_;
  int scaledW_ = 0, scaledH_ = 0;

  // Performance log.
  PerfRecord perf_;
  const PerfEnvironment* perfEnv_ = &SystemPerfEnvironment();

  // Echo history.
  int historyCount_ = 0;
  float historyScale_ = 0.5f;
  float historyInterval_ = 0.1f;
  RenderTarget history_[4];
  ffglex::ShaderProgram historyCopy_;
  int historyNext_ = 0;
  int historyW_ = 0, historyH_ = 0;
  double lastCapture_ = -1.0;
  double captureTime_[4] = {};

  // Pre pass.
  bool pre_ = false;
  float preScale_ = 0.5f;
  double preMaxPixels_ = 1036800.0;
  int preFixedW_ = 0, preFixedH_ = 0;
  ffglex::ShaderProgram preProgram_;
  RenderTarget preTarget_;
  int preW_ = 0, preH_ = 0;

  // State pass.
  float stateScale_ = 1.0f;
  int stateIterations_ = 1;
  ffglex::ShaderProgram stateProgram_;
  TargetPair stateTargets_;
  int stateW_ = 0, stateH_ = 0;
  double lastStateTime_ = -1.0;
  float stateDt_ = 1.f / 60.f;

  // Motion.
  bool motionReveal_ = false;
  ffglex::ShaderProgram motionProgram_;  // the mask program that also writes the motion field
  TargetPair motion_;
  PairedFramebuffers maskMotionDraw_;  // the first mask target and motion_ in one draw
  int motionWarm_ = 2;

  // Physics.
  ffglex::ShaderProgram physicsInputsProgram_, physicsProgram_;
  RenderTarget physicsInputs_;  // the field with a border of kPhysicsPad texels
  PairedFramebuffers physicsDraw_;  // spring_ and physics_ in one draw
  TargetPair physics_;
  RenderTarget inertiaTarget_;
  ffglex::ShaderProgram inertiaProgram_;
  bool genericInertia_ = false;
  TargetPair spring_;
  int physicsWarm_ = 2;
  double lastFrameTime_ = -1.0;

  // Failure latches: a lazily compiled program that failed stays off until GLRelease.
  bool revealFailed_ = false, blitFailed_ = false;

  float frameInterval_ = 1.f / 60.f;

  // Debris pieces thrown off the moving outline; replaces the blit while Material and Debris are on.
  DebrisLayer debris_;

  // Stabiliser and edge smoothing.
  ffglex::ShaderProgram stabProgram_, edgeProgram_;
  TargetPair stab_, edge_;
  int stabW_ = 0, stabH_ = 0;
  int stabWarm_ = 2, edgeWarm_ = 2;

  // Reveal.
  ffglex::ShaderProgram revealProgram_;
  TargetPair reveal_;
  int revealWarm_ = 2;

  // Mask.
  ffglex::ShaderProgram maskProgram_, blurProgram_;
  TargetPair mask_;
  BeatClock beat_;
  int fieldW_ = 0, fieldH_ = 0;
  bool make3D_ = false;
};

}  // namespace fx
