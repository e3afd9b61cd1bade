#include "debris.h"

#include <string>

#include "scoped_bindings.h"
#include "shaders_embedded.h"

namespace fx {

namespace {

void Bind(GLuint unit, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
}

void UnbindUnits(GLuint count) {
  for (GLuint u = count; u-- > 0;) Bind(u, 0);
}

// The simulation and the composite share the hash and the outline normal.
bool CompileDebris(ffglex::ShaderProgram& program, const char* name) {
  std::string text = "#version 410 core\n";
  text += shaders::file("debris/common.glsl");
  text += shaders::file(name);
  return program.Compile(shaders::file("pass/vertex.glsl"), text);
}

}  // namespace

bool DebrisLayer::Compile() {
  if (simulateProgram_.IsReady() && atlasProgram_.IsReady() && compositeProgram_.IsReady()) return true;
  if (CompileDebris(simulateProgram_, "debris/simulate.glsl") && CompileDebris(atlasProgram_, "debris/atlas.glsl") &&
      CompileDebris(compositeProgram_, "debris/composite.glsl"))
    return true;
  simulateProgram_.Release();
  atlasProgram_.Release();
  compositeProgram_.Release();
  failed_ = true;
  return false;
}

bool DebrisLayer::EnsureState() {
  if (atlas_[1].Present()) return true;
  bool ok = true;
  for (auto& copy : state_)
    for (RenderTarget& t : copy) ok = ok && t.Create(kDebrisPieces, 1, GL_RGBA32F);
  for (RenderTarget& t : atlas_) ok = ok && t.Create(kAtlasW, kAtlasH, GL_RGBA8);
  if (ok) return true;
  for (auto& copy : state_)
    for (RenderTarget& t : copy) t.Release();
  for (RenderTarget& t : atlas_) t.Release();
  return false;
}

const RenderTarget* DebrisLayer::Prepare(int w, int h) {
  image_ = nullptr;
  if (w < 1 || h < 1 || failed_ || !Compile()) return nullptr;
  if (!imageRef_.Acquire(w, h) || !EnsureState()) return nullptr;
  image_ = imageRef_.Get();
  return image_;
}

void DebrisLayer::Run(const DebrisFrame& f, const ffglex::ScreenQuad& quad) {
  if (!image_) return;
  const DebrisMaterial& m = kDebrisMaterials[f.materialRow];
  float aspect = image_->height >= 1 ? float(image_->width) / float(image_->height) : 1.7778f;
  clock_ = AdvanceParticleClock(clock_, f.dt);
  ++frameCounter_;
  Simulate(f, m, aspect, DebrisSeed(frameCounter_), quad);
  CaptureTiles(aspect, quad);
  cur_ ^= 1;
  glViewport(f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);
  Composite(f, m, aspect, quad);
  image_ = nullptr;
}

void DebrisLayer::Simulate(const DebrisFrame& f, const DebrisMaterial& m, float aspect, float seed,
                           const ffglex::ScreenQuad& quad) {
  const RenderTarget* s = state_[cur_];
  ffglex::ShaderProgram& p = simulateProgram_;
  p.Use();
  Bind(0, image_->texture);
  Bind(1, s[0].texture);
  Bind(2, s[1].texture);
  Bind(3, s[2].texture);
  Bind(4, f.physics);
  Bind(5, f.field);
  Bind(6, f.motion ? f.motion : f.field);
  Bind(7, s[3].texture);
  const char* samplers[] = {"fxTex", "s0Tex", "s1Tex", "s2Tex", "physTex", "fieldTex", "motionTex", "s3Tex"};
  for (int u = 0; u < 8; ++u) p.SetInt(samplers[u], u);
  p.Set("useMotion", f.motion ? 1.f : 0.f);
  p.Set("dt", f.dt);
  p.Set("amount", f.amount);
  p.Set("inertia", f.inertia);
  p.Set("seed", seed);
  p.Set("aspect", aspect);
  p.Set("mG", m.mG);
  p.Set("mTau", m.mTau);
  p.Set("mInherit", m.mInherit);
  p.Set("mPop", m.mPop);
  p.Set("mSpin", m.mSpin);
  p.Set("mLife", m.mLife);
  p.Set("mSizeMin", m.mSizeMin);
  p.Set("mSizeMax", m.mSizeMax);
  p.Set("mSpawn", m.mSpawn);
  p.Set("mDrip", m.mDrip);
  p.Set("mTurb", m.mTurb);
  p.Set("mSizeBy", m.mSizeBy);
  p.Set("mRest", m.mRest);
  p.Set("mFric", m.mFric);
  p.Set("mCollide", f.collide * m.mCollide);
  p.Set("mFloor", f.ground);
  for (int stage = 0; stage < 4; ++stage) {
    const RenderTarget& out = state_[cur_ ^ 1][stage];
    ffglex::ScopedFBOBinding fbo(out.fbo);
    glViewport(0, 0, kDebrisPieces, 1);
    p.SetInt("stage", stage);
    quad.Draw();
  }
  UnbindUnits(8);
}

void DebrisLayer::CaptureTiles(float aspect, const ffglex::ScreenQuad& quad) {
  const RenderTarget* next = state_[cur_ ^ 1];
  ffglex::ShaderProgram& p = atlasProgram_;
  p.Use();
  Bind(0, image_->texture);
  Bind(1, atlas_[cur_].texture);
  Bind(2, next[0].texture);
  Bind(3, next[2].texture);
  p.SetInt("fxTex", 0);
  p.SetInt("prevAtlas", 1);
  p.SetInt("s0Tex", 2);
  p.SetInt("s2Tex", 3);
  p.Set("aspect", aspect);
  {
    ffglex::ScopedFBOBinding fbo(atlas_[cur_ ^ 1].fbo);
    glViewport(0, 0, kAtlasW, kAtlasH);
    quad.Draw();
  }
  UnbindUnits(4);
}

void DebrisLayer::Composite(const DebrisFrame& f, const DebrisMaterial& m, float aspect,
                            const ffglex::ScreenQuad& quad) {
  const RenderTarget* s = state_[cur_];
  ffglex::ShaderProgram& p = compositeProgram_;
  p.Use();
  Bind(0, image_->texture);
  Bind(1, atlas_[cur_].texture);
  for (int k = 0; k < 4; ++k) Bind(2 + k, s[k].texture);
  const char* samplers[] = {"fxTex", "atlasTex", "s0Tex", "s1Tex", "s2Tex", "s3Tex"};
  for (int u = 0; u < 6; ++u) p.SetInt(samplers[u], u);
  p.Set("aspect", aspect);
  p.Set("ptime", clock_);
  p.Set("mLife", m.mLife);
  p.Set("lastDt", f.dt);
  p.Set("mStretch", m.mStretch);
  p.Set("mExpand", m.mExpand);
  p.Set("mTwinkle", m.mTwinkle);
  p.Set("mAdditive", m.mAdditive);
  p.Set("mQuant", m.mQuant);
  p.Set("mFlutA", m.mFlutA);
  p.Set("mFlutW", m.mFlutW);
  p.SetInt("mShape", m.mShape);
  quad.Draw();
  UnbindUnits(6);
}

GLuint DebrisLayer::StateTexture(int which) const {
  return which < 4 ? state_[cur_][which].texture : atlas_[cur_].texture;
}

void DebrisLayer::Release() {
  simulateProgram_.Release();
  atlasProgram_.Release();
  compositeProgram_.Release();
  for (auto& copy : state_)
    for (RenderTarget& t : copy) t.Release();
  for (RenderTarget& t : atlas_) t.Release();
  imageRef_.Release();
  image_ = nullptr;
  cur_ = 0;
  failed_ = false;
}

}  // namespace fx
