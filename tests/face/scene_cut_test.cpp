// Hard cuts from frame summaries: colours and their places.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "scene_cut.h"

namespace {

using face::SceneSignature;

// w x h RGBA, the left part (up to `split` columns) one colour, the rest another.
std::vector<uint8_t> Frame(int w, int h, int split, std::array<uint8_t, 3> left, std::array<uint8_t, 3> right) {
  std::vector<uint8_t> px(size_t(w) * h * 4, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) px[(size_t(y) * w + x) * 4 + c] = x < split ? left[size_t(c)] : right[size_t(c)];
  return px;
}

TEST(SceneCut, SignatureAndChange) {
  const auto grey = Frame(64, 36, 64, {128, 128, 128}, {}), red = Frame(64, 36, 64, {250, 10, 10}, {});
  const SceneSignature a = face::SignatureOf(grey.data(), 64, 36), b = face::SignatureOf(red.data(), 64, 36);
  ASSERT_TRUE(a.valid);
  EXPECT_FLOAT_EQ(a.histogram[2 * 16 + 2 * 4 + 2], 1.f) << "128 is the third of four levels";
  EXPECT_NEAR(a.cells[0], 128 / 255.f, 1e-6f);
  EXPECT_EQ(face::ChangeBetween(a, a).histogram, 0.f);
  EXPECT_FLOAT_EQ(face::ChangeBetween(a, b).histogram, 1.f);
  EXPECT_NEAR(face::ChangeBetween(a, b).cells, (122 + 118 + 118) / 3.f / 255.f, 1e-5f);
  EXPECT_FALSE(face::SignatureOf(nullptr, 64, 36).valid);
  EXPECT_FALSE(face::SignatureOf(grey.data(), 0, 36).valid);
  const std::vector<uint8_t> strip(size_t(200000) * 4, 128);  // one row, sampled every other row
  EXPECT_FALSE(face::SignatureOf(strip.data(), 200000, 1).valid);
}

// A horizontal ramp of `w` columns starting `shift` columns in: the same scene moved sideways.
std::vector<uint8_t> Ramp(int w, int h, int shift) {
  std::vector<uint8_t> px(size_t(w) * h * 4, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(std::min(255, 2 * (x + shift))), p[1] = 90, p[2] = uint8_t(255 - std::min(255, 2 * (x + shift)));
    }
  return px;
}

TEST(SceneCut, AMoveIsNoCutAnotherPictureIs) {
  const auto ramp = Ramp(128, 72, 0), moved = Ramp(128, 72, 4);
  const auto other = Frame(128, 72, 64, {20, 200, 20}, {200, 20, 200});
  const SceneSignature s = face::SignatureOf(ramp.data(), 128, 72);
  EXPECT_FALSE(face::IsSceneCut(s, s));
  EXPECT_FALSE(face::IsSceneCut(s, face::SignatureOf(moved.data(), 128, 72))) << "4 columns of 128 to the side";
  EXPECT_TRUE(face::IsSceneCut(s, face::SignatureOf(other.data(), 128, 72)));
  EXPECT_FALSE(face::IsSceneCut(SceneSignature{}, s)) << "nothing to compare with";
}

// Around the threshold: a quarter of the frame (one column of cells) brightened from 100 into the
// next histogram level changes the histogram by 0.25 and the cells by d / 255 / 4, a score of
// 0.25 + 1.5 d / 255: 0.603 for d = 60 (no cut), 0.638 for d = 66 (a cut).
TEST(SceneCut, TheThresholdIsAScoreOfPointSixTwo) {
  const auto before = Frame(128, 72, 0, {}, {100, 100, 100});
  const SceneSignature s = face::SignatureOf(before.data(), 128, 72);
  for (int d : {60, 66}) {
    const uint8_t v = uint8_t(100 + d);
    const auto after = Frame(128, 72, 32, {v, v, v}, {100, 100, 100});
    const SceneSignature t = face::SignatureOf(after.data(), 128, 72);
    EXPECT_NEAR(face::CutScore(face::ChangeBetween(s, t)), 0.25f + 1.5f * d / 255.f, 1e-5f) << d;
    EXPECT_EQ(face::IsSceneCut(s, t), d == 66) << d;
  }
}

}  // namespace
