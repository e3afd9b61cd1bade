// Which faces can touch each 16 x 16 pixel tile of the main pass, as bits in slot order, so that a
// look's per-face loop visits only those. The bounds follow each look's drawing: the early ends of
// a face's turn in Circuit, Eye Band, Measure, Mesh, Feature Hack, Flower Veil and Face Card; the
// box, brackets and label of Surveillance and Crowd Color (a logo beside the label text has no
// bound); the box, panel, connector and tag of Panels; for Eye Clone the eye boxes and everywhere
// its clones may be placed (the layout table lives on the GPU, which lists the clones per tile for
// the loops: this bound only tells the tiles no face reaches). Without a list a loop visits every
// face, as without tiles.
#pragma once
#include <optional>
#include <vector>

#include "face_uniforms.h"

namespace face {

inline constexpr int kFaceTilePixels = 16;

// A rectangle in the overlay's coordinates (height 1, x from 0 to the aspect ratio, y up).
struct OverlayRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The parameters the bounds depend on besides the faces.
struct ReachSettings {
  float lineWidth = 2.f, labelSize = 1.f;      // Measure, Surveillance, Crowd Color, Face Card
  float zoom = 0.7f, offset = 1.f;             // Feature Hack
  float veilWidth = 3.2f, veilHeight = 0.75f;  // Flower Veil
  float bandLength = 0.3f;                     // Eye Band
  // Surveillance and Crowd Color
  bool labels = true, fontLabels = false, logoBesideText = false;
  float textZoom = 0.3f, textSway = 0.3f, textNoise = 0.2f;
  // Face Card
  float boxPad = 0.25f, cardSize = 1.f, cardAspect = 0.72f;
  // Eye Clone
  float clones = 34.f;
};

// The main pass: its viewport in pixels and the resolution its program works in (the same but for
// hosts whose viewport differs from the instance's size).
struct PassGeometry {
  int w = 1, h = 1;
  float resolutionW = 1, resolutionH = 1;
};

// Where face slot j can draw in `look`: nothing when the look has no bound or the face's numbers are
// not finite (it may draw anywhere); an empty rectangle (x1 < x0) when the face draws nothing.
std::optional<OverlayRect> FaceReach(int look, const FaceArrays& faces, int j, const ReachSettings& s,
                                     const PassGeometry& pass);

// Per tile (cols x rows, row 0 at the bottom of the pass) the bits of the faces whose reach meets
// the tile or the pixel around it. False, leaving `bits` empty, when some face may draw anywhere:
// the loops then visit every face.
struct FaceTiles {
  int cols = 0, rows = 0;
  std::vector<float> bits;  // exact as floats: 24 bits
};
bool FillFaceTiles(int look, const FaceArrays& faces, const ReachSettings& s, const PassGeometry& pass,
                   FaceTiles& out);

// Process-wide switch, on by default: off, the loops visit every face (for benchmarks comparing both
// and tests proving they draw the same). Set it only while no other thread renders.
void SetFaceTiles(bool on);
bool FaceTilesOn();

// The tiles as a single-channel float texture (nearest texel, one per tile), uploaded each frame.
class FaceTileTexture {
 public:
  FaceTileTexture() = default;
  ~FaceTileTexture() { Release(); }
  FaceTileTexture(const FaceTileTexture&) = delete;
  FaceTileTexture& operator=(const FaceTileTexture&) = delete;

  // False when there is no texture to hold them (nothing kept then).
  bool Upload(const FaceTiles& tiles);
  unsigned texture() const { return texture_; }
  void Release();

 private:
  unsigned texture_ = 0;
  int cols_ = 0, rows_ = 0;
};

}  // namespace face
