// Hard cuts between detection frames: a cheap summary of each frame the worker detects on, and the
// change between two of them. A camera move keeps the colours of a shot and moves them around a
// little; a cut to another shot changes what colours there are, and where they are.
#pragma once
#include <array>
#include <cstdint>

namespace face {

// What a frame is made of: a colour histogram (4 levels of each of R, G and B) and the mean colour
// of each cell of a 4 x 4 grid, both as fractions of the frame.
struct SceneSignature {
  static constexpr int kLevels = 4, kBins = kLevels * kLevels * kLevels, kGrid = 4;
  std::array<float, kBins> histogram{};
  std::array<float, kGrid * kGrid * 3> cells{};  // RGB, 0..1
  bool valid = false;
};

// The signature of an RGBA frame of w x h pixels (rows in any order), from a grid of at most 65,536
// of its pixels (every n-th of every n-th row), so it costs the same at every detection size.
SceneSignature SignatureOf(const uint8_t* rgba, int w, int h);

struct SceneChange {
  float histogram = 0;  // half the L1 distance of the histograms: 0 (same colours) .. 1 (none shared)
  float cells = 0;      // mean absolute difference of the cells' colours, 0..1
};
SceneChange ChangeBetween(const SceneSignature& a, const SceneSignature& b);

// How much of a cut a change looks: the change of colours plus six times the change of the cells.
float CutScore(const SceneChange& c);

// A cut: a cut score above 0.62, more than a camera move, a zoom or a cross-fade gives between two
// detection frames. False when either signature is missing.
bool IsSceneCut(const SceneSignature& before, const SceneSignature& after);

// Whether frames are handed to the detector as cuts, so that cuts end every track (on unless turned
// off; process-wide). The tracking benchmark turns it off to show what the rule changes.
void SetSceneCutRule(bool on);
bool SceneCutRule();

}  // namespace face
