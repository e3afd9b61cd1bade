// The per-frame pass sequence: stab, fields, hist, pre, state, main, blit, debris.
#include <algorithm>
#include <cmath>

#include "fx_base.h"
#include "plugin_info.h"
#include "scoped_bindings.h"
#include "shaders_embedded.h"

namespace fx {

namespace {

// Texture units of the main pass.
enum Unit : GLuint {
  kUnitInput = 0,
  kUnitMask = 1,
  kUnitMotion = 3,
  kUnitPre = 4,
  kUnitPhysics = 5,
  kUnitReveal = 6,
  kUnitState = 8,
  // The first of four units, 9 to 12, one for each echo texture; a new unit must stay clear of
  // them. PrePass and StatePass write the numbers of the units they share with this list as plain
  // literals.
  kUnitEcho = 9,
  kUnitInertia = 15,
};

void Bind(GLuint unit, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
}

void Unbind(std::initializer_list<GLuint> units) {
  for (GLuint u : units) Bind(u, 0);
  // Leaves unit 0 active whatever order the units were listed in.
  glActiveTexture(GL_TEXTURE0);
}

// Mask source that makes the whole picture the person (Scope "Full Frame").
constexpr int kMaskEverything = 2;

// Border of the physics window's inputs: its taps reach 3 field texels out, and their bilinear
// neighbours one more.
constexpr int kPhysicsPad = 4;

// Tells a feedback shader whether its previous texture can be used. A counter starts at 2 and is
// cooled after each pass, so the flag is 0 for two passes and 1 from the third, when both halves
// of the pair have been drawn.
float WarmFlag(int counter) { return counter < 1 ? 1.f : 0.f; }
void Cool(int& counter) {
  if (counter > 0) --counter;
}

}  // namespace

// Filled by RenderFrame and handed read-only to the passes, so that they all work with the same
// sizes, clock and mask mode.
struct FXBase::FrameInputs {
  GLuint input = 0;     // current input: the host's, or the stabiliser output once it ran
  int hwW = 1, hwH = 1;  // input texture's hardware size
  float maxU = 1, maxV = 1;
  GLint vp[4] = {};     // host viewport
  float scale = 1;
  Size scaled;
  bool inertiaPre = false;
  float beatClock = 0;
  int maskMode = 0;
  float lumaKey = 0.12f;
  double now = 0;
  float fieldTexelX = 1.f / 480.f, fieldTexelY = 1;
};

// Callers set the uniforms and textures first. The framebuffer binding is put back on return but
// the viewport is not, so whoever draws to the host next has to restore it.
void FXBase::DrawPass(ffglex::ShaderProgram& program, const RenderTarget& target) const {
  ffglex::ScopedFBOBinding fbo(target.fbo);
  glViewport(0, 0, target.width, target.height);
  program.Use();
  quad_.Draw();
}

bool FXBase::EnsureFieldTargets(Size field) {
  // The sizes are recorded only after every target was created, so a failed attempt is repeated on
  // the next frame.
  if (fieldW_ == field.w && fieldH_ == field.h && mask_.Present()) return true;
  auto release = [this] {
    for (TargetPair* t : {&mask_, &edge_, &motion_, &physics_, &spring_}) t->Release();
    inertiaTarget_.Release();
    physicsInputs_.Release();
    physicsDraw_.Release();
    maskMotionDraw_.Release();
  };
  release();
  fieldW_ = fieldH_ = 0;
  const int w = field.w, h = field.h;
  // Stops at the first failure. The two combined draw targets come last because they are built
  // from textures created before them. For 480 x 270 fields the physics inputs are 488 x 278, four
  // texels more on each side.
  bool ok = mask_.Create(w, h, GL_RGBA16F) && edge_.Create(w, h, GL_RGBA16F) &&
            (!motionFields_ || motion_.Create(w, h, GL_RGBA16F)) && physics_.Create(w, h, GL_RGBA16F) &&
            spring_.Create(w, h, GL_RGBA16F) && (!genericInertia_ || inertiaTarget_.Create(w, h, GL_RGBA16F)) &&
            physicsInputs_.Create(w + 2 * kPhysicsPad, h + 2 * kPhysicsPad, GL_RGBA32F) &&
            physicsDraw_.Create(spring_, physics_) && (!motionFields_ || maskMotionDraw_.Create(mask_.t[0], motion_));
  if (!ok) {
    release();
    return false;
  }
  fieldW_ = w, fieldH_ = h;
  // The new targets hold no earlier frame, so the feedback passes start cold, and a negative last
  // time makes FrameInterval return 1/60.
  edgeWarm_ = motionWarm_ = physicsWarm_ = 2;
  lastFrameTime_ = -1.0;
  return true;  // new targets start cleared to transparent black
}

ffgl::FFResult FXBase::RenderFrame(const ffgl::ProcessOpenGLStruct* pGL) {
  if (!pGL || pGL->numInputTextures < 1 || !pGL->inputTextures || !pGL->inputTextures[0]) return ffgl::FF_FAIL;
  const ffgl::FFGLTextureStruct& host = *pGL->inputTextures[0];
  FrameInputs in;
  in.input = host.Handle;
  in.hwW = std::max<int>(1, host.HardwareWidth);
  in.hwH = std::max<int>(1, host.HardwareHeight);
  in.maxU = ffgl::MaxU(host);
  in.maxV = ffgl::MaxV(host);

  const ffgl::FFGLViewportStruct& sdkViewport = GetViewport();
  GLint maxTexture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  // The field size follows the viewport from GetViewport, while the output passes below use the
  // one read from GL.
  const Size field = FieldSize(static_cast<int>(sdkViewport.width), static_cast<int>(sdkViewport.height), maxTexture);
  in.fieldTexelX = 1.f / float(field.w);
  in.fieldTexelY = 1.f / float(field.h);
  if (!EnsureFieldTargets(field)) return ffgl::FF_FAIL;

  in.maskMode = RoundHalfAway(ParamValue("Mask_Source", 0.f));
  // Scope below 0.5 overrides whatever Mask_Source says. Effects without that parameter keep their
  // mask mode.
  if (HasParam("Scope") && ParamValue("Scope", 1.f) < 0.5f) in.maskMode = kMaskEverything;
  in.lumaKey = ParamValue("Luma_Key", 0.12f);

  glGetIntegerv(GL_VIEWPORT, in.vp);
  perf_.BeginFrame(*perfEnv_);
  PassTimer& passTimes = ProcessPassTimer();
  int w = in.vp[2], h = in.vp[3];
  in.scale = RenderScale(RoundHalfAway(ParamValue("Render_Scale", 0.f)), w, h);  // missing: automatic
  in.scaled = ScaledSize(w, h, in.scale);
  // Counted in scaled pixels: 2560 x 1440 is about 3.7 million and stays below the limit, 3840 x
  // 2160 is about 8.3 million and goes above it.
  in.inertiaPre = genericInertia_ && double(in.scaled.w) * in.scaled.h > 4000000.0;
  in.now = GetHostTime();
  in.beatClock = beat_.Update(GetBarPhase());

  passTimes.Mark(Pass::kStab);
  // From here on every pass reads the stabilised picture when there is one. maxU and maxV stay
  // those of the host's texture.
  in.input = StabPass(in);
  passTimes.Mark(Pass::kFields);
  FieldPasses(in);
  // The field passes leave the viewport at field size, so it is restored before the effect's own
  // hook runs.
  glViewport(in.vp[0], in.vp[1], in.vp[2], in.vp[3]);
  AfterFields();

  passTimes.Mark(Pass::kHist);
  // These three passes need this order: the state pass can read the pre texture, and the main pass
  // reads the results of all of them.
  if (historyCount_ > 0) HistoryPass(in);
  passTimes.Mark(Pass::kPre);
  if (pre_) PrePass(in);
  passTimes.Mark(Pass::kState);
  if (state_) StatePass(in);

  passTimes.Mark(Pass::kMain);
  // main: into the debris image while debris is on, into the scaled image when rendering below full
  // size, else straight into the host's framebuffer
  GLint hostFBO = 0;
  // Read before anything offscreen is bound, so that the host's framebuffer can be bound again
  // after the main draw.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &hostFBO);
  const RenderTarget* offscreen = nullptr;
  bool debris = false;
  if (RoundHalfAway(ParamValue("Material", 0.f)) != 0 && ParamValue("Debris", 0.f) > 0.001f) {
    offscreen = debris_.Prepare(in.scaled.w, in.scaled.h);
    debris = offscreen != nullptr;
  }
  // Debris already renders at the scaled size, so this image is needed only without it. If the
  // blit program or the image cannot be had, offscreen stays null and the main pass draws at full
  // size straight into the host's framebuffer.
  if (!offscreen && in.scale < 0.999f) {
    if (BlitReady() && scaledRef_.Acquire(in.scaled.w, in.scaled.h)) {
      offscreen = scaledRef_.Get();
      scaledW_ = in.scaled.w, scaledH_ = in.scaled.h;
    }
  }
  if (offscreen) {
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen->fbo);
    glViewport(0, 0, offscreen->width, offscreen->height);
    // Only the offscreen image is cleared, since it may still hold an earlier picture; the host's
    // framebuffer is left as it came.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  mainShader_.Use();
  Bind(kUnitInput, in.input);
  mainShader_.SetInt("inputTexture", kUnitInput);
  mainShader_.Set("maxUV", in.maxU, in.maxV);
  mainShader_.Set("fieldTexel", in.fieldTexelX, in.fieldTexelY);
  if (offscreen) mainShader_.Set("resolution", float(offscreen->width), float(offscreen->height));
  // The mask after blur and time smoothing, not the raw one in mask_.
  Bind(kUnitMask, edge_.Current().texture);
  mainShader_.SetInt("maskField", kUnitMask);
  mainShader_.Set("beatClock", in.beatClock);
  if (motionFields_) {
    Bind(kUnitMotion, motion_.Current().texture);
    mainShader_.SetInt("motionField", kUnitMotion);
  }
  Bind(kUnitPhysics, physics_.Current().texture);
  mainShader_.SetInt("physField", kUnitPhysics);
  if (genericInertia_) {
    bool prefiltered = in.inertiaPre && inertiaTarget_.Present();
    mainShader_.Set("fxInertiaPre", prefiltered ? 1.f : 0.f);
    if (prefiltered) {
      Bind(kUnitInertia, inertiaTarget_.texture);
      mainShader_.SetInt("inertiaField", kUnitInertia);
    }
  }
  if (motionReveal_ && reveal_.Present()) {
    Bind(kUnitReveal, reveal_.Current().texture);
    mainShader_.SetInt("revealField", kUnitReveal);
  }
  // historyW_ is 0 when the history textures could not all be created; the echo uniforms are then
  // left alone.
  if (historyCount_ > 0 && historyW_ > 0) {
    float age[4];
    for (int i = 0; i < 4; ++i) {
      // With fewer than four captures the spare samplers repeat the oldest: for a count of 2,
      // echoTex1 to echoTex3 show the same slot.
      int slot = EchoSlot(i, historyCount_, historyNext_);
      Bind(kUnitEcho + i, history_[slot].texture);
      char name[] = "echoTex0";
      // Index 7 is the digit at the end of "echoTex0".
      name[7] = char('0' + i);
      mainShader_.SetInt(name, kUnitEcho + i);
      age[i] = static_cast<float>(std::max(0.0, in.now - captureTime_[slot]));
    }
    mainShader_.Set("echoAge", age[0], age[1], age[2], age[3]);
    mainShader_.SetInt("echoCount", historyCount_);
  }
  if (state_ && stateW_ > 0) {
    Bind(kUnitState, stateTargets_.Current().texture);
    mainShader_.SetInt("stateTex", kUnitState);
    mainShader_.Set("stateTexel", 1.f / stateW_, 1.f / stateH_);
    mainShader_.Set("stateDt", stateDt_);
  }
  if (preTarget_.Present()) {
    Bind(kUnitPre, preTarget_.texture);
    mainShader_.SetInt("preTex", kUnitPre);
    mainShader_.Set("preTexel", 1.f / preW_, 1.f / preH_);
  }
  glActiveTexture(GL_TEXTURE0);

  if (brand_) BrandBind(mainShader_.GetGLID());
  BeforeMainDraw();
  DrawMain(quad_);
  AfterMainDraw();
  if (brand_) BrandUnbind();
  // The field, state and reveal textures become draw targets again on the next frame, so none is
  // left bound for reading.
  Unbind({kUnitInput, kUnitMask, kUnitMotion, kUnitPre, kUnitPhysics, kUnitReveal, kUnitState, kUnitEcho,
          kUnitEcho + 1, kUnitEcho + 2, kUnitEcho + 3, kUnitInertia});
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(hostFBO));

  passTimes.Mark(Pass::kBlit);
  // With debris on, DebrisPass draws the image together with the pieces, so the plain copy is
  // skipped.
  if (offscreen && !debris) Blit(in, *offscreen);
  passTimes.Mark(Pass::kDebris);
  // A composite that cannot be drawn still leaves the picture: the debris image without debris.
  if (debris && !DebrisPass(in) && BlitReady()) Blit(in, *offscreen);
  glUseProgram(0);

  passTimes.Finish();
  perf_.EndFrame(*perfEnv_, w, h, in.scale, ffglqs::ThisPlugin().name);
  return ffgl::FF_SUCCESS;
}

bool FXBase::BlitReady() {
  if (!blitProgram_.IsReady() && !blitFailed_)
    blitFailed_ = !blitProgram_.Compile(shaders::file("pass/vertex.glsl"), shaders::file("pass/blit.glsl"));
  // Compiled on first use. A failure is remembered, so the compile is not repeated on every frame.
  return !blitFailed_;
}

void FXBase::Blit(const FrameInputs& in, const RenderTarget& image) {
  // The host's viewport stretches the smaller image back to full size. The host's framebuffer must
  // already be bound.
  glViewport(in.vp[0], in.vp[1], in.vp[2], in.vp[3]);
  blitProgram_.Use();
  Bind(0, image.texture);
  blitProgram_.SetInt("src", 0);
  quad_.Draw();
  Unbind({0});
}

bool FXBase::DebrisPass(const FrameInputs& in) {
  DebrisFrame f;
  f.physics = physics_.Current().texture;
  f.field = edge_.Current().texture;
  f.motion = motionFields_ ? motion_.Current().texture : 0;
  // FieldPasses has already measured this frame's interval, so the pieces and the physics step by
  // the same time.
  f.dt = frameInterval_;
  f.amount = ParamValue("Debris", 0.f);
  f.inertia = ParamValue("Inertia", 1.f);
  f.collide = ParamValue("Collide", 1.f);
  f.ground = ParamValue("Ground", 1.f);
  // Option 1 gives the effect's default row, option 5 gives row 3, Water.
  f.materialRow = DebrisMaterialRow(RoundHalfAway(ParamValue("Material", 0.f)), defaultMaterial_);
  std::copy(std::begin(in.vp), std::end(in.vp), f.viewport);
  return debris_.Run(f, quad_);
}

GLuint FXBase::StabPass(const FrameInputs& in) {
  bool person = !HasParam("Scope") || ParamValue("Scope", 1.f) >= 0.5f;
  float edgeSmooth = ParamValue("Edge_Smooth", 0.f);
  bool motionOn = motionReveal_ && ParamValue("Motion_Mode", 0.f) > 0.5f && ParamValue("Motion", 0.f) > 0.001f;
  // The pass has two users, edge smoothing of a person and motion reveal. With neither on, the
  // input goes through untouched, and clearing the flags makes the next start begin cold instead
  // of blending with an old picture.
  if (!((person && edgeSmooth > 0.001f) || motionOn)) {
    stabActive_ = revealActive_ = false;
    return in.input;
  }
  if (!stabActive_) stabWarm_ = revealWarm_ = 2;
  // Reveal was switched on while the stabiliser kept running, so only the reveal history starts
  // cold.
  if (motionOn && !revealActive_) revealWarm_ = 2;
  stabActive_ = true;
  revealActive_ = motionOn;

  int sw = in.hwW, sh = in.hwH;
  // Below full scale the stabilised picture need not be larger than the render: a 1920 x 1080
  // input at a scaled size of 960 x 540 is held at 960 x 540.
  if (in.scale < 0.999f) sw = std::min(sw, in.scaled.w), sh = std::min(sh, in.scaled.h);
  if (sw != stabW_ || sh != stabH_ || !stab_.Present()) {
    // Reveal shares the stabiliser's size, so it is dropped here and created again below when
    // motion is on. Should the stabiliser fail, its zero size brings another attempt on the next
    // frame.
    reveal_.Release();
    stabW_ = stabH_ = 0;
    if (!stab_.Create(sw, sh, GL_RGBA8)) return in.input;
    stabW_ = sw, stabH_ = sh;
    stabWarm_ = revealWarm_ = 2;
  }
  if (motionOn) {
    if (!revealProgram_.IsReady() && !revealFailed_) revealFailed_ = !revealProgram_.Compile(shaders::file("pass/vertex.glsl"), shaders::file("pass/reveal.glsl"));
    if (!revealFailed_ && !reveal_.Present()) {
      revealWarm_ = 2;
      if (!reveal_.Create(sw, sh, GL_RGBA8)) reveal_.Release();
    }
  }

  // Taken before the swap, because the reveal pass compares the new picture with this one.
  GLuint prevStab = stab_.Current().texture;
  stabProgram_.Use();
  Bind(0, in.input);
  Bind(1, prevStab);
  stabProgram_.SetInt("inputTexture", 0);
  stabProgram_.SetInt("prevTex", 1);
  // With edgeSmooth 0.5 this is 0.55 at 1/60 s and about 0.8 at 1/30 s. With 0, when only motion
  // is on, it is 1. The interval is the previous frame's, as FieldPasses measures the new one
  // later.
  stabProgram_.Set("amin", SmoothingAmin(edgeSmooth, frameInterval_));
  stabProgram_.Set("warm", WarmFlag(stabWarm_));
  DrawPass(stabProgram_, stab_.Other());
  stab_.Swap();
  Cool(stabWarm_);

  if (motionOn && !revealFailed_ && reveal_.Present()) {
    revealProgram_.Use();
    Bind(0, stab_.Current().texture);
    Bind(1, prevStab);
    Bind(2, reveal_.Current().texture);
    revealProgram_.SetInt("cur", 0);
    revealProgram_.SetInt("prev", 1);
    revealProgram_.SetInt("hist", 2);
    revealProgram_.Set("texel", 1.f / stabW_, 1.f / stabH_);
    // Higher sensitivity lowers the threshold, from 0.14 at 0 to 0.03 at 1; the default 0.6 gives
    // 0.074.
    revealProgram_.Set("thr", 0.14f - 0.11f * std::clamp(ParamValue("Motion_Sens", 0.6f), 0.f, 1.f));
    // The setting is the decay per 1/60 s: 0.92 stays 0.92 at that rate and becomes about 0.846
    // for a step of 1/30 s. The cap of 0.999 keeps the history from lasting forever.
    revealProgram_.Set("decay", std::pow(std::clamp(ParamValue("Motion_Decay", 0.92f), 0.f, 0.999f), 60.f * frameInterval_));
    // Needs two stabilised pictures as well as a reveal history. stabWarm_ was already cooled
    // above, so with both counters at 2 the flag turns 1 on the third frame.
    revealProgram_.Set("warm", revealWarm_ < 1 && stabWarm_ < 1 ? 1.f : 0.f);
    DrawPass(revealProgram_, reveal_.Other());
    reveal_.Swap();
    Cool(revealWarm_);
  }
  Unbind({2, 1, 0});
  return stab_.Current().texture;
}

void FXBase::FieldPasses(const FrameInputs& in) {
  // mask, and with motion fields the motion field from the same taps of the input
  ffglex::ShaderProgram& mask = motionFields_ ? motionProgram_ : maskProgram_;
  mask.Use();
  Bind(0, in.input);
  mask.SetInt("inputTexture", 0);
  mask.Set("maxUV", in.maxU, in.maxV);
  mask.Set("fieldTexel", in.fieldTexelX, in.fieldTexelY);
  mask.SetInt("maskMode", in.maskMode);
  mask.Set("lumaKey", in.lumaKey);
  if (motionFields_) {
    // within its range: past 1 the threshold would turn negative and the motion's smoothstep edges
    // cross, which GLSL leaves undefined
    const float sens = std::clamp(ParamValue("Motion_Sens", 0.6f), 0.f, 1.f);
    Bind(1, motion_.Current().texture);
    mask.SetInt("prevTex", 1);
    // Runs from 0.14 at sensitivity 0 to 0.012 at 1; the default 0.6 gives 0.0632.
    mask.Set("thr", 0.14f + (0.012f - 0.14f) * sens);
    mask.Set("decay", std::pow(std::clamp(ParamValue("Motion_Decay", 0.92f), 0.f, 0.999f), 60.f * frameInterval_));
    mask.Set("warm", WarmFlag(motionWarm_));
    // One draw writes the mask and the new motion field. It bypasses DrawPass, so the viewport and
    // the swap are handled here.
    ffglex::ScopedFBOBinding fbo(maskMotionDraw_.Into(motion_));
    glViewport(0, 0, fieldW_, fieldH_);
    quad_.Draw();
    motion_.Swap();
    Cool(motionWarm_);
  } else {
    DrawPass(mask, mask_.t[0]);
  }

  // blur: horizontal into the scratch target, vertical back; a mask of 1 everywhere blurs to itself
  if (in.maskMode != kMaskEverything) {
    // Two passes bring the result back to mask_.t[0], where the edge pass looks for it whether or
    // not the blur ran.
    blurProgram_.Use();
    blurProgram_.SetInt("src", 0);
    Bind(0, mask_.t[0].texture);
    blurProgram_.SetInt("passIndex", 0);
    blurProgram_.Set("dir", in.fieldTexelX, 0.f);
    DrawPass(blurProgram_, mask_.t[1]);
    Bind(0, mask_.t[1].texture);
    blurProgram_.SetInt("passIndex", 1);
    blurProgram_.Set("dir", 0.f, in.fieldTexelY);
    DrawPass(blurProgram_, mask_.t[0]);
  }

  // edge smoothing over time
  float edgeSmooth = ParamValue("Edge_Smooth", 0.f);
  edgeProgram_.Use();
  Bind(0, mask_.t[0].texture);
  Bind(1, edge_.Current().texture);
  edgeProgram_.SetInt("cur", 0);
  edgeProgram_.SetInt("prev", 1);
  // An amin of 1 stands for no smoothing; otherwise the blend follows the frame interval.
  edgeProgram_.Set("amin", edgeSmooth > 0.001f ? SmoothingAmin(edgeSmooth, frameInterval_) : 1.f);
  edgeProgram_.Set("warm", WarmFlag(edgeWarm_));
  DrawPass(edgeProgram_, edge_.Other());
  edge_.Swap();
  Cool(edgeWarm_);

  // The passes above used the previous interval; the physics below and the debris later use this
  // one.
  frameInterval_ = FrameInterval(lastFrameTime_, in.now);
  lastFrameTime_ = in.now;

  // physics: the window's inputs once per texel, then the spring state and the physics field in one draw
  physicsInputsProgram_.Use();
  Bind(0, edge_.Current().texture);
  Bind(2, spring_.Current().texture);
  physicsInputsProgram_.SetInt("fieldTex", 0);
  physicsInputsProgram_.SetInt("springTex", 2);
  physicsInputsProgram_.SetInt("pad", kPhysicsPad);
  DrawPass(physicsInputsProgram_, physicsInputs_);

  physicsProgram_.Use();
  // Units 0 and 2 still hold the mask field and the spring state from the inputs pass, so only 1
  // and 3 are bound here. Reusing those units in between would feed the physics wrong textures.
  Bind(1, physics_.Current().texture);
  Bind(3, physicsInputs_.texture);
  physicsProgram_.SetInt("fieldTex", 0);
  physicsProgram_.SetInt("physTex", 1);
  physicsProgram_.SetInt("springTex", 2);
  physicsProgram_.SetInt("inputsTex", 3);
  // Scale and offset map field coordinates into the padded texture: for 480 texels in 488 the
  // scale is 0.9836 and the offset 0.0082, so 0 maps to 0.0082 and 1 to 0.9918.
  physicsProgram_.Set("inputsScale", float(fieldW_) / float(physicsInputs_.width),
                      float(fieldH_) / float(physicsInputs_.height));
  physicsProgram_.Set("inputsOffset", float(kPhysicsPad) / float(physicsInputs_.width),
                      float(kPhysicsPad) / float(physicsInputs_.height));
  physicsProgram_.Set("fieldTexel", in.fieldTexelX, in.fieldTexelY);
  physicsProgram_.Set("dt", frameInterval_);
  physicsProgram_.Set("inertia", ParamValue("Inertia", 1.f));
  physicsProgram_.Set("warm", WarmFlag(physicsWarm_));
  {
    ffglex::ScopedFBOBinding fbo(physicsDraw_.Into(spring_));
    glViewport(0, 0, fieldW_, fieldH_);
    quad_.Draw();
  }
  // One draw wrote both fields, so both pairs swap together, and the current spring and physics
  // fields stay from the same step.
  spring_.Swap();
  physics_.Swap();
  Cool(physicsWarm_);

  if (in.inertiaPre && ParamValue("Inertia", 1.f) > 0.f && inertiaTarget_.Present()) {
    inertiaProgram_.Use();
    Bind(0, physics_.Current().texture);
    inertiaProgram_.SetInt("physTex", 0);
    // Height over width, 0.5625 for 1920 x 1080; the test avoids dividing by a zero width.
    inertiaProgram_.Set("aspYX", in.vp[2] > 0 ? float(in.vp[3]) / float(in.vp[2]) : 1.f);
    DrawPass(inertiaProgram_, inertiaTarget_);
  }
  Unbind({3, 2, 1, 0});
}

void FXBase::HistoryPass(const FrameInputs& in) {
  Size size = CappedSize(in.vp[2], in.vp[3], historyScale_);
  bool refill = false;
  if (size.w != historyW_ || size.h != historyH_ || !history_[0].Present()) {
    for (RenderTarget& t : history_) t.Release();
    int made = 0;
    while (made < historyCount_ && history_[made].Create(size.w, size.h, GL_RGBA8)) ++made;
    // All slots or none: a partial set leaves the size at 0, which turns echoes off and makes the
    // next frame try again.
    if (made == historyCount_) historyW_ = size.w, historyH_ = size.h;
    else historyW_ = historyH_ = 0;
    refill = true;
  }
  // The first capture, time running backwards or a gap over 1.5 s make the stored pictures
  // unusable as echoes, so all slots are filled anew.
  if (lastCapture_ < 0 || in.now < lastCapture_ || in.now - lastCapture_ > 1.5) refill = true;
  // Delay replaces the effect's own interval and is held to at least 0.02 s.
  double interval = HasParam("Delay") ? std::max(0.02f, ParamValue("Delay", historyInterval_)) : historyInterval_;
  if (historyW_ <= 0 || !(refill || in.now - lastCapture_ >= interval)) return;

  historyCopy_.Use();
  Bind(0, in.input);
  historyCopy_.SetInt("inputTexture", 0);
  historyCopy_.Set("maxUV", in.maxU, in.maxV);
  if (refill) {
    // Every slot gets the current picture and time, so no echo shows an empty or outdated slot.
    for (int i = 0; i < historyCount_; ++i) {
      DrawPass(historyCopy_, history_[i]);
      captureTime_[i] = in.now;
    }
    historyNext_ = 0;
  } else {
    DrawPass(historyCopy_, history_[historyNext_]);
    captureTime_[historyNext_] = in.now;
    // historyNext_ then points at the oldest slot, the next to be overwritten, and the newest lies
    // just before it, as EchoSlot expects.
    historyNext_ = (historyNext_ + 1) % historyCount_;
  }
  lastCapture_ = in.now;
  Unbind({0});
  glViewport(in.vp[0], in.vp[1], in.vp[2], in.vp[3]);
}

void FXBase::PrePass(const FrameInputs& in) {
  if (!preProgram_.IsReady()) return;
  bool fixed = preFixedW_ > 0 && preFixedH_ > 0;
  // An effect with both fixed sides set gets exactly that size, in 32-bit floats; otherwise the
  // size adapts to the render.
  Size size = fixed ? Size{preFixedW_, preFixedH_} : PreSize(in.vp[3], in.scale, in.scaled, preScale_, preMaxPixels_);
  if (size.w != preW_ || size.h != preH_ || !preTarget_.Present()) {
    preTarget_.Release();
    preW_ = preH_ = 0;
    if (preTarget_.Create(size.w, size.h, fixed ? GL_RGBA32F : GL_RGBA16F)) preW_ = size.w, preH_ = size.h;
  }
  if (preW_ < 1) return;
  preProgram_.Use();
  SendStandardAndParamUniforms(preProgram_);
  // The size of the scaled render, not of this target, whose own texel size goes out as preTexel.
  preProgram_.Set("resolution", float(in.scaled.w), float(in.scaled.h));
  Bind(0, in.input);
  preProgram_.SetInt("inputTexture", 0);
  preProgram_.Set("maxUV", in.maxU, in.maxV);
  Bind(1, edge_.Current().texture);
  preProgram_.SetInt("maskField", 1);
  preProgram_.Set("fieldTexel", in.fieldTexelX, in.fieldTexelY);
  preProgram_.Set("beatClock", in.beatClock);
  preProgram_.Set("preTexel", 1.f / preW_, 1.f / preH_);
  if (motionFields_) {
    Bind(3, motion_.Current().texture);
    preProgram_.SetInt("motionField", 3);
  }
  Bind(5, physics_.Current().texture);
  preProgram_.SetInt("physField", 5);
  DrawPass(preProgram_, preTarget_);
  Unbind({5, 3, 1, 0});
  glViewport(in.vp[0], in.vp[1], in.vp[2], in.vp[3]);
}

void FXBase::StatePass(const FrameInputs& in) {
  if (!stateProgram_.IsReady()) return;
  Size size = CappedSize(in.vp[2], in.vp[3], stateScale_);
  bool created = false;
  if (size.w != stateW_ || size.h != stateH_ || !stateTargets_.Present()) {
    stateW_ = stateH_ = 0;
    if (stateTargets_.Create(size.w, size.h, GL_RGBA16F)) stateW_ = size.w, stateH_ = size.h;
    created = true;
  }
  double last = lastStateTime_;
  // New targets, a clock that went back or a gap over 1 s restart the state from cleared textures
  // with a 1/60 s step.
  if (created || last < 0 || in.now < last || in.now - last > 1.0) {
    stateDt_ = 1.f / 60.f;
    stateTargets_.t[0].Clear();
    stateTargets_.t[1].Clear();
  } else {
    // Two frames with the same time give 1/240 here, where FrameInterval would return 1/60.
    stateDt_ = static_cast<float>(std::clamp(in.now - last, 1.0 / 240.0, 1.0 / 15.0));
  }
  lastStateTime_ = in.now;
  if (stateW_ < 1) return;
  stateProgram_.Use();
  SendStandardAndParamUniforms(stateProgram_);
  stateProgram_.Set("resolution", float(in.vp[2]), float(in.vp[3]));
  stateProgram_.SetInt("inputTexture", 0);
  stateProgram_.Set("maxUV", in.maxU, in.maxV);
  stateProgram_.SetInt("maskField", 1);
  stateProgram_.Set("fieldTexel", in.fieldTexelX, in.fieldTexelY);
  stateProgram_.Set("beatClock", in.beatClock);
  stateProgram_.SetInt("stateTex", 8);
  stateProgram_.Set("stateTexel", 1.f / stateW_, 1.f / stateH_);
  stateProgram_.Set("stateDt", stateDt_);
  Bind(0, in.input);
  Bind(1, edge_.Current().texture);
  if (motionFields_) {
    Bind(3, motion_.Current().texture);
    stateProgram_.SetInt("motionField", 3);
  }
  Bind(5, physics_.Current().texture);
  stateProgram_.SetInt("physField", 5);
  if (preTarget_.Present()) {
    Bind(4, preTarget_.texture);
    stateProgram_.SetInt("preTex", 4);
    stateProgram_.Set("preTexel", 1.f / preW_, 1.f / preH_);
  }
  // Runs at least once. Each iteration reads the result of the one before, so the state is bound
  // again after every swap, and the last result ends up as Current for the main pass. All
  // iterations get the same stateDt.
  for (int i = 0; i < std::max(1, stateIterations_); ++i) {
    stateProgram_.SetInt("stateIter", i);
    Bind(8, stateTargets_.Current().texture);
    DrawPass(stateProgram_, stateTargets_.Other());
    stateTargets_.Swap();
  }
  Unbind({8, 5, 4, 3, 1, 0});
  glViewport(in.vp[0], in.vp[1], in.vp[2], in.vp[3]);
}

}  // namespace fx
