#include "scene_cut.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace face {

namespace {
// Chosen with the tracking benchmark (README): between consecutive frames and frames 4 apart of its
// pans, zoom, face drifting out, compressed still shot and cross-fade the score reaches 0.50 at most;
// between any two of 30 crowd photographs it is 0.78 at least. The threshold sits at their geometric
// middle; weighing the cells six times gave the widest ratio of the two.
constexpr float kCellsWeight = 6.f, kCutScore = 0.62f;

std::atomic<bool> gRule{true};
}  // namespace

void SetSceneCutRule(bool on) { gRule.store(on, std::memory_order_relaxed); }
bool SceneCutRule() { return gRule.load(std::memory_order_relaxed); }

SceneSignature SignatureOf(const uint8_t* rgba, int w, int h) {
  SceneSignature s;
  if (!rgba || w <= 0 || h <= 0) return s;
  constexpr int L = SceneSignature::kLevels, G = SceneSignature::kGrid;
  constexpr double kMaxSamples = 65536;
  const int step = std::max(1, int(std::ceil(std::sqrt(double(w) * double(h) / kMaxSamples))));
  std::array<double, G * G * 3> sums{};
  std::array<int, G * G> counts{};
  std::array<uint32_t, SceneSignature::kBins> bins{};
  int samples = 0;
  for (int y = step / 2; y < h; y += step) {
    const int gy = y * G / h;
    const uint8_t* row = rgba + size_t(y) * size_t(w) * 4;
    for (int x = step / 2; x < w; x += step) {
      const uint8_t* p = row + size_t(x) * 4;
      ++bins[size_t((p[0] * L >> 8) * L * L + (p[1] * L >> 8) * L + (p[2] * L >> 8))];
      const int cell = gy * G + x * G / w;
      sums[size_t(cell) * 3] += p[0], sums[size_t(cell) * 3 + 1] += p[1], sums[size_t(cell) * 3 + 2] += p[2];
      ++counts[size_t(cell)];
      ++samples;
    }
  }
  for (size_t i = 0; i < bins.size(); ++i) s.histogram[i] = float(bins[i]) / float(samples);
  for (size_t c = 0; c < counts.size(); ++c)
    for (size_t k = 0; k < 3; ++k)
      s.cells[c * 3 + k] = counts[c] ? float(sums[c * 3 + k] / (255.0 * counts[c])) : 0.f;
  s.valid = true;
  return s;
}

SceneChange ChangeBetween(const SceneSignature& a, const SceneSignature& b) {
  SceneChange c;
  for (size_t i = 0; i < a.histogram.size(); ++i) c.histogram += std::fabs(a.histogram[i] - b.histogram[i]);
  c.histogram *= 0.5f;
  for (size_t i = 0; i < a.cells.size(); ++i) c.cells += std::fabs(a.cells[i] - b.cells[i]);
  c.cells /= float(a.cells.size());
  return c;
}

float CutScore(const SceneChange& c) { return c.histogram + kCellsWeight * c.cells; }

bool IsSceneCut(const SceneSignature& before, const SceneSignature& after) {
  return before.valid && after.valid && CutScore(ChangeBetween(before, after)) > kCutScore;
}

}  // namespace face
