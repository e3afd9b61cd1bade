/*
 * Throws pieces off the effect's picture, moves them and draws them over it, all in fragment
 * shader passes. Prepare hands out the offscreen image; once the effect has been drawn into it,
 * Run has to follow in the same frame. Run steps the piece state, updates the atlas, flips cur_
 * and composites. Simulate and CaptureTiles write copy cur_ ^ 1, so Composite, which runs after
 * the flip, sees the new pieces.
 */
#include "debris.h"

#include <algorithm>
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
  // The test comes before the decrement, so a count of 8 visits units 7 down to 0, and unit 0 is
  // left active.
  for (GLuint u = count; u-- > 0;) Bind(u, 0);
}

// The programs share the hash and the outline normal; the bins and the composite also how a piece is
// seen on screen.
ffglqs::ProgramText DebrisProgram(const char* name, std::initializer_list<const char*> files) {
  // GLSL wants the version line ahead of other code, so it is added here once, before the joined
  // files.
  std::string text = "#version 410 core\n";
  text += shaders::file("debris/common.glsl");
  for (const char* file : files) text += shaders::file(file);
  return {name, std::string(shaders::file("pass/vertex.glsl")), text};
}

// Pieces that can touch the pixel are listed per tile of kBinTile x kBinTile pixels.
constexpr int kBinTile = 16;

}  // namespace

std::vector<ffglqs::ProgramText> DebrisPrograms() {
  return {DebrisProgram("debris_simulate", {"debris/simulate.glsl"}), DebrisProgram("debris_atlas", {"debris/atlas.glsl"}),
          DebrisProgram("debris_bins", {"debris/piece_view.glsl", "debris/bins.glsl"}),
          DebrisProgram("debris_composite", {"debris/piece_view.glsl", "debris/composite.glsl"})};
}

bool DebrisLayer::Compile() {
  if (compositeProgram_.IsReady()) return true;
  const std::vector<ffglqs::ProgramText> texts = DebrisPrograms();
  // Same order as DebrisPrograms: texts[i] is compiled into programs[i]. The composite comes last,
  // so its being ready stands for all four.
  ffglex::ShaderProgram* programs[] = {&simulateProgram_, &atlasProgram_, &binProgram_, &compositeProgram_};
  bool ok = true;
  for (size_t i = 0; i < texts.size() && ok; ++i) ok = programs[i]->Compile(texts[i].vertex, texts[i].fragment);
  if (ok) return true;
  ReleasePrograms();
  // Keeps Prepare from compiling again on every frame after a failure.
  failed_ = true;
  return false;
}

void DebrisLayer::ReleasePrograms() {
  for (ffglex::ShaderProgram* p : {&simulateProgram_, &atlasProgram_, &binProgram_, &compositeProgram_}) p->Release();
}

bool DebrisLayer::EnsureState() {
  // The second atlas is created last and a failure releases every target, so its presence means
  // that all ten exist.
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
  // Cleared first, so that after an early return Run finds no image and returns false.
  image_ = nullptr;
  if (w < 1 || h < 1 || failed_ || !Compile()) return nullptr;
  if (!imageRef_.Acquire(w, h) || !EnsureState()) return nullptr;
  image_ = imageRef_.Get();
  return image_;
}

bool DebrisLayer::Run(const DebrisFrame& f, const ffglex::ScreenQuad& quad) {
  if (!image_) return false;
  // Not range-checked here: materialRow must be 0 to 9, as DebrisMaterialRow returns it.
  const DebrisMaterial& m = kDebrisMaterials[f.materialRow];
  float aspect = image_->height >= 1 ? float(image_->width) / float(image_->height) : 1.7778f;
  clock_ = AdvanceParticleClock(clock_, f.dt);
  ++frameCounter_;
  Simulate(f, m, aspect, DebrisSeed(frameCounter_), quad);
  CaptureTiles(aspect, quad);
  // Flipped only after both passes have written the other copy; Composite then reads the new state
  // and atlas as the current ones.
  cur_ ^= 1;
  const bool drawn = Composite(f, m, aspect, quad);
  image_ = nullptr;
  return drawn;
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
  // Without a motion field the mask field is bound, so unit 6 still holds a texture, and useMotion
  // goes out as 0.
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
  // Either factor can switch collisions off: the Light row has mCollide 0, so the product is 0
  // whatever Collide says.
  p.Set("mCollide", f.collide * m.mCollide);
  p.Set("mFloor", f.ground);
  // All four stages read the old copy, so stage 1 does not see the s0 that stage 0 has just
  // written, and the bindings above serve the whole loop.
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

void DebrisLayer::SetPieceView(ffglex::ShaderProgram& p, const DebrisFrame& f, const DebrisMaterial& m, float aspect,
                               float binCellU, float binCellV) {
  const RenderTarget* s = state_[cur_];
  // Units 2 to 5, leaving 0, 1 and 6 to Composite. Both programs must get the same view values, or
  // a tile's list could miss a piece that the composite would draw there.
  for (int k = 0; k < 4; ++k) Bind(2 + k, s[k].texture);
  const char* samplers[] = {"s0Tex", "s1Tex", "s2Tex", "s3Tex"};
  for (int k = 0; k < 4; ++k) p.SetInt(samplers[k], 2 + k);
  p.Set("aspect", aspect);
  p.Set("lastDt", f.dt);
  p.Set("mStretch", m.mStretch);
  p.Set("mExpand", m.mExpand);
  p.Set("mFlutA", m.mFlutA);
  p.Set("binCell", binCellU, binCellV);
}

bool DebrisLayer::Composite(const DebrisFrame& f, const DebrisMaterial& m, float aspect,
                            const ffglex::ScreenQuad& quad) {
  // bins: which pieces each tile of the host viewport needs
  int vw = std::max<int>(1, f.viewport[2]), vh = std::max<int>(1, f.viewport[3]);
  // Rounded up so that partial tiles count: 1920 x 1080 gives 120 x 68 tiles, since 1080 / 16 is
  // 67.5.
  int bw = (vw + kBinTile - 1) / kBinTile, bh = (vh + kBinTile - 1) / kBinTile;
  float cellU = float(kBinTile) / float(vw), cellV = float(kBinTile) / float(vh);
  if (bins_.width != bw || bins_.height != bh) {
    bins_.Release();
    if (!bins_.Create(bw, bh, GL_RGBA32F)) {
      failed_ = true;
      return false;
    }
  }
  binProgram_.Use();
  SetPieceView(binProgram_, f, m, aspect, cellU, cellV);
  {
    ffglex::ScopedFBOBinding fbo(bins_.fbo);
    glViewport(0, 0, bw, bh);
    quad.Draw();
  }
  // The bins pass left the viewport at bw x bh; the composite needs the host's.
  glViewport(f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);

  ffglex::ShaderProgram& p = compositeProgram_;
  p.Use();
  SetPieceView(p, f, m, aspect, cellU, cellV);
  Bind(0, image_->texture);
  Bind(1, atlas_[cur_].texture);
  Bind(6, bins_.texture);
  p.SetInt("fxTex", 0);
  p.SetInt("atlasTex", 1);
  p.SetInt("binTex", 6);
  p.Set("ptime", clock_);
  p.Set("mLife", m.mLife);
  p.Set("mTwinkle", m.mTwinkle);
  p.Set("mAdditive", m.mAdditive);
  p.Set("mQuant", m.mQuant);
  p.Set("mFlutW", m.mFlutW);
  p.SetInt("mShape", m.mShape);
  quad.Draw();
  UnbindUnits(7);
  return true;
}

GLuint DebrisLayer::StateTexture(int which) const {
  return which < 4 ? state_[cur_][which].texture : atlas_[cur_].texture;
}

void DebrisLayer::Release() {
  ReleasePrograms();
  bins_.Release();
  for (auto& copy : state_)
    for (RenderTarget& t : copy) t.Release();
  for (RenderTarget& t : atlas_) t.Release();
  imageRef_.Release();
  image_ = nullptr;
  cur_ = 0;
  // Lets the next Prepare try the programs and targets again.
  failed_ = false;
}

}  // namespace fx
