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
  std::array<uint64_t, G * G * 3> sums{};
  std::array<int, G * G> counts{};
  std::array<uint32_t, SceneSignature::kBins> bins{};
  // the sampled columns of each grid column: x * G / w == gx from x = ceil(gx w / G) on
  std::array<int, G + 1> firstX{};
  for (int gx = 0; gx <= G; ++gx) {
    const int edge = (gx * w + G - 1) / G;
    firstX[size_t(gx)] = edge <= step / 2 ? step / 2 : step / 2 + (edge - step / 2 + step - 1) / step * step;
  }
  int samples = 0;
  for (int y = step / 2; y < h; y += step) {
    const int gy = y * G / h;
    const uint8_t* row = rgba + size_t(y) * size_t(w) * 4;
    for (int gx = 0; gx < G; ++gx) {
      const size_t cell = size_t(gy * G + gx);
      uint32_t r = 0, g = 0, b = 0;
      int n = 0;
      for (int x = firstX[size_t(gx)]; x < firstX[size_t(gx) + 1] && x < w; x += step, ++n) {
        const uint8_t* p = row + size_t(x) * 4;
        ++bins[size_t((p[0] * L >> 8) * L * L + (p[1] * L >> 8) * L + (p[2] * L >> 8))];
        r += p[0], g += p[1], b += p[2];
      }
      sums[cell * 3] += r, sums[cell * 3 + 1] += g, sums[cell * 3 + 2] += b;
      counts[cell] += n;
      samples += n;
    }
  }
  if (samples == 0) return s;  // a strip thinner than the sampling step: nothing to compare
  for (size_t i = 0; i < bins.size(); ++i) s.histogram[i] = float(bins[i]) / float(samples);
  for (size_t c = 0; c < counts.size(); ++c)
    for (size_t k = 0; k < 3; ++k)
      s.cells[c * 3 + k] = counts[c] ? float(double(sums[c * 3 + k]) / (255.0 * counts[c])) : 0.f;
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
