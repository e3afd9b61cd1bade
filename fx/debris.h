// Debris: 96 pieces of the effect's own picture thrown off the moving outline of the person, simulated
// and drawn entirely on the GPU. Piece i lives in texel i of four 96 x 1 float state textures and in
// tile i of a 384 x 256 atlas holding the picture it was cut from; both are ping-pong pairs.
#pragma once
#include <vector>

#include "debris_material.h"
#include "plugin.h"
#include "render_target.h"
#include "screen_quad.h"
#include "shader_program.h"
#include "shared_target_pool.h"

namespace fx {

// Its programs, in the order they are built: simulation, atlas, tile lists, composite.
std::vector<ffglqs::ProgramText> DebrisPrograms();

inline constexpr int kDebrisPieces = 96;
inline constexpr int kAtlasW = 384, kAtlasH = 256;  // 12 x 8 tiles of 32 x 32

// What one debris frame reads from the passes before it.
struct DebrisFrame {
  GLuint physics = 0;  // current physics field: rg body velocity
  GLuint field = 0;    // current smoothed mask field: r coverage, g small blur, b large blur
  GLuint motion = 0;   // current motion field: r motion history; 0 when the effect has none
  float dt = 1.f / 60.f;
  float amount = 0;    // Debris
  float inertia = 1;   // Inertia
  float collide = 1;   // Collide
  float ground = 1;    // Ground
  int materialRow = 0;
  GLint viewport[4] = {};  // host viewport the composite draws into
};

class DebrisLayer {
 public:
  // Gets debris ready for a frame at the scaled size w x h: programs (compiled on first need; a
  // failure keeps debris off until Release), the piece state (kept across size changes) and the
  // offscreen image. Returns the image the effect must draw into, or nullptr: no debris this frame.
  const RenderTarget* Prepare(int w, int h);

  // After the effect was drawn into the offscreen image: advances the pieces, cuts the new ones'
  // tiles out of the image and draws the image with the pieces into the framebuffer bound now.
  // False when the composite could not be drawn (its tile lists got no target): the caller then
  // shows the image without debris, and debris stays off until Release.
  bool Run(const DebrisFrame& frame, const ffglex::ScreenQuad& quad);

  void Release();

  // Piece state for inspection: s0..s3 of the current copy (0..3), the current atlas (4).
  GLuint StateTexture(int which) const;

 private:
  bool Compile();
  void ReleasePrograms();
  bool EnsureState();
  void Simulate(const DebrisFrame& f, const DebrisMaterial& m, float aspect, float seed,
                const ffglex::ScreenQuad& quad);
  void CaptureTiles(float aspect, const ffglex::ScreenQuad& quad);
  bool Composite(const DebrisFrame& f, const DebrisMaterial& m, float aspect, const ffglex::ScreenQuad& quad);
  void SetPieceView(ffglex::ShaderProgram& p, const DebrisFrame& f, const DebrisMaterial& m, float aspect,
                    float binCellU, float binCellV);

  ffglex::ShaderProgram simulateProgram_, atlasProgram_, binProgram_, compositeProgram_;
  bool failed_ = false;  // a program or the tile lists failed: no debris until Release
  SharedTargetRef imageRef_;
  const RenderTarget* image_ = nullptr;
  RenderTarget state_[2][4];  // [copy][s0..s3]
  RenderTarget atlas_[2];
  RenderTarget bins_;  // per tile of the host viewport: the pieces that can touch it
  int cur_ = 0;
  float clock_ = 0;  // particle clock, seconds, wraps at 4096
  int frameCounter_ = 0;
};

}  // namespace fx
